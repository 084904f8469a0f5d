// The check of an installation against its list of files "ks.dat", apart from
// any widget so that it can be run and tested on its own.
#pragma once

#include <QString>
#include <vector>

namespace instcheck {

// One entry line of the list as the table shows it.
struct CheckRow {
    QString folder;     // the current folder line, first 16 characters
    QString name;       // characters before the first space
    QString expected;   // the 8 size characters as the list has them
    QString actual;     // the size found, decimal; empty when the file is missing
    QString condition;  // "=" or ">="; empty when the file is missing
    QString verdict;  // empty, "Отсутствует", "Больше", "Меньше" or VerdictUnreadableSize()
};

struct CheckResult {
    std::vector<CheckRow> rows;  // the rows filled, also those before a failure
    bool mismatch = false;       // some file is missing or differs
    QString error;               // the message of the failure that stopped the check
    bool Stopped() const { return !error.isEmpty(); }
};

// Verdicts.
QString VerdictMissing();
QString VerdictLarger();
QString VerdictSmaller();
// The expected size is not a decimal number, so the file cannot be judged.
QString VerdictUnreadableSize();

// Reads "ks.dat" from startFolder and checks every file it lists. Folder lines
// are resolved from startFolder (they do not nest) and may not leave it.
CheckResult RunCheck(const QString& startFolder);

}  // namespace instcheck
