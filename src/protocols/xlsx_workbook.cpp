/*
 * Fills an .xlsx blank with cell values by editing its XML in memory. The bytes are unzipped into
 * named entries, the first worksheet is found through the workbook's relations, its cells are
 * changed in a pugixml tree, and the entries are zipped again. XlsxApplication offers this to the
 * spreadsheet protocol as if it were a running program: opening loads the bytes, setting a range
 * rewrites them, and becoming visible saves them under a new name. The functions of libzip are
 * bound at run time through one shared table. Without KS600_HAVE_XLSX no workbook can be made or
 * read.
 */
#include "protocols/xlsx_workbook.h"

#include <cstdio>
#include <map>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"

#ifdef KS600_HAVE_XLSX
#include <zip.h>

#include <optional>
#include <pugixml.hpp>

#include "core/runtime_library.h"
#endif

namespace ks {

namespace fs = std::filesystem;

// Counts up until a name is free: for "zkl.xlsx" with zkl_1.xlsx present it gives zkl_2.xlsx.
// Nothing is created here, so a second call before the save returns the same name.
fs::path NewWorkbookPath(const fs::path& folder, const std::string& blank) {
    const std::size_t dot = blank.rfind('.');
    const std::string stem = dot == std::string::npos ? blank : blank.substr(0, dot);
    for (int n = 1;; ++n) {
        const fs::path p = Join(folder, stem + "_" + IntText(n) + ".xlsx");
        std::error_code ec;
        if (!fs::exists(p, ec)) return p;
    }
}

#ifdef KS600_HAVE_XLSX

namespace {

// The functions of libzip the workbook calls; the header gives their types.
struct Zip {
    // The types come from libzip's own declarations, so the compiler still checks the calls
    // although the functions are looked up by name at run time.
    decltype(&::zip_error_init) zip_error_init;
    decltype(&::zip_source_buffer_create) zip_source_buffer_create;
    decltype(&::zip_open_from_source) zip_open_from_source;
    decltype(&::zip_error_fini) zip_error_fini;
    decltype(&::zip_source_free) zip_source_free;
    decltype(&::zip_get_num_entries) zip_get_num_entries;
    decltype(&::zip_stat_index) zip_stat_index;
    decltype(&::zip_fopen_index) zip_fopen_index;
    decltype(&::zip_fclose) zip_fclose;
    decltype(&::zip_fread) zip_fread;
    decltype(&::zip_discard) zip_discard;
    decltype(&::zip_source_keep) zip_source_keep;
    decltype(&::zip_source_buffer) zip_source_buffer;
    decltype(&::zip_file_add) zip_file_add;
    decltype(&::zip_close) zip_close;
    decltype(&::zip_source_stat) zip_source_stat;
    decltype(&::zip_source_open) zip_source_open;
    decltype(&::zip_source_read) zip_source_read;
    decltype(&::zip_source_close) zip_source_close;

    // Stops at the first name that is not found. A pointer added to the struct has to be added
    // here as well, or it stays unset.
    bool Bind(const RuntimeLibrary& l) {
        return l.Bind(zip_error_init, "zip_error_init") &&
               l.Bind(zip_source_buffer_create, "zip_source_buffer_create") &&
               l.Bind(zip_open_from_source, "zip_open_from_source") &&
               l.Bind(zip_error_fini, "zip_error_fini") &&
               l.Bind(zip_source_free, "zip_source_free") &&
               l.Bind(zip_get_num_entries, "zip_get_num_entries") &&
               l.Bind(zip_stat_index, "zip_stat_index") &&
               l.Bind(zip_fopen_index, "zip_fopen_index") && l.Bind(zip_fclose, "zip_fclose") &&
               l.Bind(zip_fread, "zip_fread") && l.Bind(zip_discard, "zip_discard") &&
               l.Bind(zip_source_keep, "zip_source_keep") &&
               l.Bind(zip_source_buffer, "zip_source_buffer") &&
               l.Bind(zip_file_add, "zip_file_add") && l.Bind(zip_close, "zip_close") &&
               l.Bind(zip_source_stat, "zip_source_stat") &&
               l.Bind(zip_source_open, "zip_source_open") &&
               l.Bind(zip_source_read, "zip_source_read") &&
               l.Bind(zip_source_close, "zip_source_close");
    }
};

// Made at the first call and shared by LoadedZip, UseZipLibrary and MakeXlsxApplication, so a
// library chosen through one is what the others use.
LibraryFunctions<Zip>& ZipLibrary() {
    static LibraryFunctions<Zip> library(KS600_LIBZIP_SONAME);
    return library;
}

std::string MissingZip(const std::string& name) {
    return "Не найдена библиотека libzip ("_cp + name + "): протокол в книге Excel невозможен"_cp;
}

// The table, or an IoError naming the library that does not open.
Zip LoadedZip() {
    std::string name;
    const std::optional<Zip> zip = ZipLibrary().Get(name);
    if (!zip) throw IoError(MissingZip(name));
    return *zip;
}

// One file of the archive with its data unpacked. The vector keeps the order of the archive, and
// WriteZip adds the entries in that order.
struct Entry {
    std::string name, data;
};

// As noreturn it can end a function that has to return a value, as in FirstSheetPart.
[[noreturn]] void Damaged(const std::string& name) {
    throw IoError("Бланк не является книгой Excel (XLSX): "_cp + name);
}

std::vector<Entry> ReadZip(const std::string& bytes, const std::string& name) {
    const Zip z = LoadedZip();
    zip_error_t err;
    z.zip_error_init(&err);
    // The 0 leaves the buffer with the caller: libzip reads straight from bytes, which must live
    // until the archive is discarded.
    zip_source_t* src = z.zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!src) Damaged(name);
    zip_t* za = z.zip_open_from_source(src, ZIP_RDONLY, &err);
    z.zip_error_fini(&err);
    // A successful open takes src over; after a failed one it is still ours to free.
    if (!za) {
        z.zip_source_free(src);
        Damaged(name);
    }
    std::vector<Entry> entries;
    const zip_int64_t n = z.zip_get_num_entries(za, 0);
    bool ok = true;
    for (zip_int64_t i = 0; i < n && ok; ++i) {
        zip_stat_t st;
        zip_file_t* f = z.zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) == 0
                            ? z.zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0)
                            : nullptr;
        // The size must be known and at most 64 MiB (64 << 20 = 67108864 bytes), because the
        // string below is allocated from it before anything is unpacked.
        if (!f || !(st.valid & ZIP_STAT_SIZE) || st.size > (64u << 20)) {
            if (f) z.zip_fclose(f);
            ok = false;
            break;
        }
        Entry e{st.name, std::string(static_cast<std::size_t>(st.size), '\0')};
        ok = z.zip_fread(f, e.data.data(), st.size) == static_cast<zip_int64_t>(st.size);
        z.zip_fclose(f);
        entries.push_back(std::move(e));
    }
    // Closes the archive without writing and releases src with it. It comes before Damaged, which
    // throws and would leave both open.
    z.zip_discard(za);
    if (!ok) Damaged(name);
    return entries;
}

std::string WriteZip(const std::vector<Entry>& entries) {
    const Zip z = LoadedZip();
    zip_error_t err;
    z.zip_error_init(&err);
    zip_source_t* out = z.zip_source_buffer_create(nullptr, 0, 0, &err);
    // The extra reference keeps the output buffer alive after zip_close drops the archive's own,
    // so that the finished bytes can be read from it. Both fail and the normal end give it back.
    z.zip_source_keep(out);
    zip_t* za = z.zip_open_from_source(out, ZIP_TRUNCATE, &err);
    z.zip_error_fini(&err);
    const auto fail = [&] {
        z.zip_source_free(out);
        throw IoError("Ошибка записи книги Excel"_cp);
    };
    if (!za) fail();
    for (const Entry& e : entries) {
        // The data is not copied: libzip reads it during zip_close, so the entries must stay
        // unchanged until then.
        zip_source_t* s = z.zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        if (!s || z.zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add owns the source once it succeeds; after a failure it has to be freed
            // here.
            if (s) z.zip_source_free(s);
            z.zip_discard(za);
            fail();
        }
    }
    // The archive is actually written by this call. When it fails the handle stays open and must
    // be discarded.
    if (z.zip_close(za) < 0) {
        z.zip_discard(za);
        fail();
    }
    std::string bytes;
    zip_stat_t st;
    if (z.zip_source_stat(out, &st) == 0 && z.zip_source_open(out) == 0) {
        bytes.resize(static_cast<std::size_t>(st.size));
        const zip_int64_t got = z.zip_source_read(out, bytes.data(), st.size);
        z.zip_source_close(out);
        // Empty bytes mark a failed read, so that the reference is released before the error is
        // thrown.
        if (got != static_cast<zip_int64_t>(st.size)) bytes.clear();
    }
    z.zip_source_free(out);
    if (bytes.empty()) throw IoError("Ошибка записи книги Excel"_cp);
    return bytes;
}

// The pointer leads into the vector, so adding or removing entries would invalidate it. Names must
// match exactly, case included.
Entry* Find(std::vector<Entry>& entries, const std::string& name) {
    for (Entry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// The part of the first worksheet: workbook.xml's first sheet through the
// workbook's relations.
std::string FirstSheetPart(std::vector<Entry>& entries, const std::string& name) {
    Entry* wb = Find(entries, "xl/workbook.xml");
    Entry* rels = Find(entries, "xl/_rels/workbook.xml.rels");
    if (!wb || !rels) Damaged(name);
    pugi::xml_document w, r;
    if (!w.load_buffer(wb->data.data(), wb->data.size()) ||
        !r.load_buffer(rels->data.data(), rels->data.size()))
        Damaged(name);
    const pugi::xml_node sheet = w.child("workbook").child("sheets").child("sheet");
    const std::string id = sheet.attribute("r:id").value();
    for (pugi::xml_node rel : r.child("Relationships").children("Relationship")) {
        // A missing attribute reads as an empty string, so without the first test an empty id
        // would match a relation that has no Id.
        if (id.empty() || rel.attribute("Id").value() != id) continue;
        std::string target = rel.attribute("Target").value();
        // Entry names have no leading slash, and a relative target counts from the folder of
        // workbook.xml. Both "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" give
        // "xl/worksheets/sheet1.xml".
        if (!target.empty() && target[0] == '/') return target.substr(1);
        return "xl/" + target;
    }
    Damaged(name);
}

// The letters have no zero digit, hence column - 1. For 28, 27 % 26 = 1 gives 'B', then 27 / 26 =
// 1 gives 'A' in front of it: "AB".
std::string ColumnName(int column) {
    std::string s;
    for (; column > 0; column = (column - 1) / 26)
        s.insert(s.begin(), static_cast<char>('A' + (column - 1) % 26));
    return s;
}

// Column number of a reference ("C17" -> 3), 0 when it has none.
int ColumnOf(std::string_view ref) {
    int c = 0;
    for (const char ch : ref) {
        if (ch < 'A' || ch > 'Z') break;
        c = c * 26 + (ch - 'A' + 1);
        // Ends a long run of letters before c can overflow.
        if (c > 1 << 20) return 0;
    }
    return c;
}

// XML 1.0 takes no control characters but tab, line feed and return.
std::string XmlText(const std::string& cp1251) {
    std::string clean;
    for (const char c : cp1251)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
            clean += c;
    return Utf8(clean);
}

// Finds the row or makes it in its place, since the rows have to stay in ascending order. With
// rows 1 and 5 present, row 3 is inserted before row 5.
pugi::xml_node RowNode(pugi::xml_node sheetData, int row) {
    int implicit = 0;
    for (pugi::xml_node r : sheetData.children("row")) {
        // The r attribute is optional: a row without it comes right after the one before.
        const int n = r.attribute("r") ? r.attribute("r").as_int() : implicit + 1;
        implicit = n;
        if (n == row) return r;
        if (n > row) {
            pugi::xml_node made = sheetData.insert_child_before("row", r);
            made.append_attribute("r") = row;
            return made;
        }
    }
    pugi::xml_node made = sheetData.append_child("row");
    made.append_attribute("r") = row;
    return made;
}

// Searches one row the way RowNode searches the sheet. An existing cell is returned whatever make
// says, so that an empty value can clear it; a missing one is created when make is true and is a
// null node otherwise.
pugi::xml_node CellNode(pugi::xml_node rowNode, int row, int column, bool make) {
    int implicit = 0;
    const std::string ref = ColumnName(column) + IntText(row);
    for (pugi::xml_node c : rowNode.children("c")) {
        const int n = c.attribute("r") ? ColumnOf(c.attribute("r").value()) : implicit + 1;
        implicit = n;
        if (n == column) return c;
        if (n > column) {
            if (!make) return {};
            pugi::xml_node made = rowNode.insert_child_before("c", c);
            made.append_attribute("r") = ref.c_str();
            return made;
        }
    }
    if (!make) return {};
    pugi::xml_node made = rowNode.append_child("c");
    made.append_attribute("r") = ref.c_str();
    return made;
}

std::string Serialized(const pugi::xml_document& doc) {
    struct Writer : pugi::xml_writer {
        std::string out;
        void write(const void* data, std::size_t size) override {
            out.append(static_cast<const char*>(data), size);
        }
    } w;
    // The raw format adds no indents or line breaks. pugixml may deliver the text in several
    // pieces, which the writer joins.
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    return w.out;
}

std::string NumberText(double v) {
    char buf[40];
    // 17 significant digits restore the same double when read back; 0.1 becomes
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

}  // namespace

// Changes the first worksheet and passes the data of the other entries through as it was. An empty
// block sets no cell, which lets WorkBooksAdd use this function to test a blank.
std::string FilledWorkbook(const std::string& blankBytes, const ValueBlock& block,
                           const std::string& name) {
    std::vector<Entry> entries = ReadZip(blankBytes, name);
    Entry* sheet = Find(entries, FirstSheetPart(entries, name));
    if (!sheet) Damaged(name);
    pugi::xml_document doc;
    if (!doc.load_buffer(sheet->data.data(), sheet->data.size(), pugi::parse_default,
                         pugi::encoding_utf8))
        Damaged(name);
    pugi::xml_node ws = doc.child("worksheet");
    if (!ws) Damaged(name);
    pugi::xml_node data = ws.child("sheetData");
    if (!data) {
        // Its place in the schema: before everything that follows the cells.
        pugi::xml_node after;
        for (pugi::xml_node n : ws.children()) {
            const std::string_view e = n.name();
            if (e != "sheetPr" && e != "dimension" && e != "sheetViews" && e != "sheetFormatPr" &&
                e != "cols") {
                after = n;
                break;
            }
        }
        data = after ? ws.insert_child_before("sheetData", after) : ws.append_child("sheetData");
    }
    for (std::size_t r = 0; r < block.rows.size(); ++r) {
        const int row = block.top + static_cast<int>(r);
        pugi::xml_node rowNode = RowNode(data, row);
        for (std::size_t k = 0; k < block.rows[r].size(); ++k) {
            const SheetValue& v = block.rows[r][k];
            const int column = block.left + static_cast<int>(k);
            pugi::xml_node c =
                CellNode(rowNode, row, column, !std::holds_alternative<std::monostate>(v));
            // Null means that the value is empty and the blank has no cell here. An existing cell
            // goes on and loses its content, a formula included.
            if (!c) continue;
            while (c.first_child()) c.remove_child(c.first_child());
            // The old type would misread the new value: with "s" left, a number would be taken as
            // an index into the shared strings. The style attribute stays, so the blank's
            // formatting applies.
            c.remove_attribute("t");
            if (const auto* i = std::get_if<long long>(&v)) {
                c.append_child("v").text() = IntText(*i).c_str();
            } else if (const auto* d = std::get_if<double>(&v)) {
                c.append_child("v").text() = NumberText(*d).c_str();
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                // The text is stored in the cell itself, so the shared strings need no change.
                c.append_attribute("t") = "inlineStr";
                pugi::xml_node t = c.append_child("is").append_child("t");
                // Without this a reader may drop blanks at the ends of the text.
                t.append_attribute("xml:space") = "preserve";
                t.text() = XmlText(*s).c_str();
            }
        }
    }
    sheet->data = Serialized(doc);
    return WriteZip(entries);
}

// Gives each cell of the first worksheet as its reference and its text in CP1251, in the order of
// the XML. An unreadable archive throws, while a worksheet part that does not parse gives an empty
// list.
std::vector<std::pair<std::string, std::string>> WorkbookCells(const std::string& bytes) {
    std::vector<Entry> entries = ReadZip(bytes, "xlsx");
    std::vector<std::string> shared;
    if (Entry* ss = Find(entries, "xl/sharedStrings.xml")) {
        pugi::xml_document d;
        if (d.load_buffer(ss->data.data(), ss->data.size()))
            for (pugi::xml_node si : d.child("sst").children("si")) {
                // Formatted text is split over several t elements, which are joined here. Even an
                // empty string is added, because cells refer to the list by position.
                std::string text;
                for (const pugi::xpath_node& t : si.select_nodes(".//t"))
                    text += t.node().text().get();
                shared.push_back(text);
            }
    }
    Entry* sheet = Find(entries, FirstSheetPart(entries, "xlsx"));
    std::vector<std::pair<std::string, std::string>> cells;
    if (!sheet) return cells;
    pugi::xml_document doc;
    if (!doc.load_buffer(sheet->data.data(), sheet->data.size())) return cells;
    for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c")) {
            const std::string t = c.attribute("t").value();
            std::string text;
            if (t == "inlineStr") {
                for (const pugi::xpath_node& n : c.select_nodes("is//t"))
                    text += n.node().text().get();
            } else if (t == "s") {
                // A negative index becomes a huge unsigned one and fails the check below, just as
                // one past the end does.
                const auto i = static_cast<std::size_t>(c.child("v").text().as_int());
                text = i < shared.size() ? shared[i] : std::string();
            } else {
                text = c.child("v").text().get();
            }
            cells.emplace_back(c.attribute("r").value(), Cp1251(text));
        }
    return cells;
}

namespace {

// Holds one workbook as bytes between the calls. WorkBooksAdd must come first, since it loads the
// bytes that SetRangeValue changes, and no workbook is saved before Visible(true).
class XlsxApplication : public SpreadsheetApplication {
  public:
    XlsxApplication(fs::path folder, std::function<void(const fs::path&)> shown)
        : folder_(std::move(folder)), shown_(std::move(shown)) {}
    void EnableEvents(bool) override {}  // a copy of the blank runs no code
    int WorkBooksAdd(const fs::path& blank) override {
        blank_ = blank;
        bytes_ = ReadBytes(blank);
        // Read now, as the application opens the blank at this call.
        (void)FilledWorkbook(bytes_, {}, CpName(blank.filename()));
        return 1;
    }
    int WorkSheets(int, int item) override { return item; }
    // The corners are ignored: the block carries its own top and left, and FilledWorkbook picks
    // the worksheet. Each call starts from the result of the one before, so several blocks add up.
    void SetRangeValue(CellRef, CellRef, const ValueBlock& block) override {
        bytes_ = FilledWorkbook(bytes_, block, CpName(blank_.filename()));
    }
    void Visible(bool on) override {
        if (!on || bytes_.empty()) return;
        std::error_code ec;
        fs::create_directories(folder_, ec);
        // A fresh name for each save keeps the blank and earlier protocols from being overwritten.
        const fs::path out = NewWorkbookPath(folder_, CpName(blank_.filename()));
        WriteViaScratch(out, out.filename().string() + ".part", bytes_);
        if (shown_) shown_(out);
    }

  private:
    fs::path folder_;
    std::function<void(const fs::path&)> shown_;
    fs::path blank_;
    std::string bytes_;
};

}  // namespace

std::string UseZipLibrary(std::string soname) {
    return ZipLibrary().Use(std::move(soname));
}

std::unique_ptr<SpreadsheetApplication> MakeXlsxApplication(
    fs::path folder, std::function<void(const fs::path&)> shown) {
    std::string name;
    // Checked before the object is made, so BuildExcelProtocol can show the message before it
    // raises the journal number.
    if (!ZipLibrary().Get(name)) throw SpreadsheetUnavailable(MissingZip(name));
    return std::make_unique<XlsxApplication>(std::move(folder), std::move(shown));
}

#else

std::string FilledWorkbook(const std::string&, const ValueBlock&, const std::string&) {
    throw IoError("Книги Excel не поддерживаются этой сборкой"_cp);
}
std::vector<std::pair<std::string, std::string>> WorkbookCells(const std::string&) {
    return {};
}
std::string UseZipLibrary(std::string) {
    return {};
}
// BuildExcelProtocol meets the nullptr with a warning and returns false before it touches the
// journal number.
std::unique_ptr<SpreadsheetApplication> MakeXlsxApplication(fs::path,
                                                            std::function<void(const fs::path&)>) {
    return nullptr;
}

#endif

}  // namespace ks
