// ks600batch: the road of one analysis without windows, for automation. Run in
// a program folder (SPACE, DATA, doc below the current directory).
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>

#include "batch/commands.h"

// Picks a command by its first argument and ends with that command's own status. Without a
// command, or with a word it does not know, it ends with 2 after printing the usage. The process
// does one command per run, so nothing has to be reset between commands.
int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // The few threads of a table run (syncing, reading ahead, drawing) share
    // one heap: a heap a thread would keep a run that must stay small.
    mallopt(M_ARENA_MAX, 1);
#endif
    // Built before the arguments are looked at because three exits print it: no command, a request
    // for help and an unknown word. The text is kept by hand beside the comparisons below, so a
    // new command needs an entry here, a branch there and a declaration in commands.h.
    const std::string usage =
        "usage: ks600batch signal FILE.hrm\n"
        "       ks600batch marks FILE.hrm\n"
        "       ks600batch table FILE.hrm [FILE.hrm ...] [--cancel]\n"
        "       ks600batch picture FILE.hrm OUT.png|.bmp|.jpg|.gif [--table] [--size WxH]\n"
        "         (the view as a picture of WxH pixels, default 1024x640; --table builds\n"
        "          the peak table first and writes what the table build writes)\n"
        "       ks600batch average\n"
        "       ks600batch normalize\n"
        "       ks600batch modify A B [--cancel]\n"
        "       ks600batch normal N T [--cancel]\n"
        "         (the recalculations of tabl.txt in the program folder; A B and N T are\n"
        "          the panel's two inputs, \"=\" an input left as the panel showed it,\n"
        "          --cancel its \"Отмена\")\n"
        "       ks600batch model FILE.mod [--folder NAME] [--seed N]\n"
        "         (the model written as a chromatogram into DATA/NAME, by default the\n"
        "          series folder of SPACE/rsv.dat, with noise from a generator seeded by N\n"
        "          or the clock; a plain FILE.mod is in SPACE; prints the file written)\n"
        "       ks600batch verify-x\n"
        "       ks600batch verify-y\n"
        "         (verification by method X from tabl.txt, by method Y from arc.txt:\n"
        "          writes poverka in the program folder and prints it)\n"
        "       ks600batch base-add THEME\n"
        "         (adds the current result, that of tabl.txt, to the theme SPACE/THEME.db\n"
        "          as the results databases window does: all its substances, in order)\n"
        "       ks600batch base-show THEME\n"
        "         (the theme's table: N;Дата;Время and one column per substance)\n"
        "       ks600batch import FILE... --series NAME [--channel L]\n"
        "         (AIA .cdf and text .csv/.txt chromatograms written as H<n>a.hrm, or the\n"
        "          channel letter L, into DATA/NAME, each with its vendor table H<n>a.vnd;\n"
        "          prints the files written)\n"
        "       ks600batch protocol-html [--comment TEXT | FILE.hrm]\n"
        "         (the HTML protocol of tabl.txt, as the button \"HTML\" builds it: prot.htm\n"
        "          in ~/ksdoc, the number in prot.dat raised; the comment is TEXT, the\n"
        "          comment of FILE.hrm, or none)\n"
        "       ks600batch protocol-xlsx [FILE.hrm]\n"
        "         (the workbook of tabl.txt, as the button \"Excel\" fills it from the blank\n"
        "          of protex.dat: a new file in ~/ksdoc, its path printed; FILE.hrm gives\n"
        "          the file name, comment and date)\n"
        "       ks600batch propose FILE.hrm [--cancel]\n"
        "         (\"Подобрать параметры\": Tf and Up min from the baseline noise and the\n"
        "          narrowest peak, printed as Tf;UpMin; the question on standard error;\n"
        "          taken into SPACE/treat.dat unless --cancel)\n"
        "       ks600batch --help\n"
        "Channel binding is on: every file is processed with the method bound to its\n"
        "channel in SPACE/metod, while ks600t starts with the binding off.\n";
    // Must come before argv[1] is read: with no arguments that pointer is null, and a std::string
    // cannot be built from null.
    if (argc < 2) {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    // The comparisons below match the whole word, case included, so "Table" or "verify" falls
    // through to the unknown command message.
    const std::string command = argv[1];
    // Help that was asked for is a result, so it goes to standard output with status 0, while the
    // same text after a mistake goes to standard error with 2. Only the first word counts here: in
    // "table --help" the option is handed to the table command.
    if (command == "--help" || command == "-h") {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    // Drops the program name and the command word. "modify A B --cancel" has argc 5 and gives
    // {"A", "B", "--cancel"}; a lone "average" has argc 2, both ends of the range meet and the
    // vector is empty.
    ks::batch::Args args(argv + 2, argv + argc);
    // Each branch returns, so at most one command runs. The words are all different and compared
    // whole, which leaves the order of the tests without effect.
    if (command == "signal") return ks::batch::CmdSignal(args);
    if (command == "marks") return ks::batch::CmdMarks(args);
    if (command == "table") return ks::batch::CmdTable(args);
    if (command == "picture") return ks::batch::CmdPicture(args);
    if (command == "average") return ks::batch::CmdAverage(args);
    if (command == "normalize") return ks::batch::CmdNormalize(args);
    if (command == "modify") return ks::batch::CmdModify(args);
    if (command == "normal") return ks::batch::CmdNormal(args);
    if (command == "model") return ks::batch::CmdModel(args);
    // Both verification commands refuse any argument with 2 and return 1 when the files or the
    // output fail, so a script can tell a wrong call from a failed run.
    if (command == "verify-x") return ks::batch::CmdVerifyX(args);
    if (command == "verify-y") return ks::batch::CmdVerifyY(args);
    if (command == "propose") return ks::batch::CmdPropose(args);
    if (command == "base-add") return ks::batch::CmdBaseAdd(args);
    if (command == "base-show") return ks::batch::CmdBaseShow(args);
    if (command == "import") return ks::batch::CmdImport(args);
    if (command == "protocol-html") return ks::batch::CmdProtocolHtml(args);
    if (command == "protocol-xlsx") return ks::batch::CmdProtocolXlsx(args);
    // Reached only when no word matched. The word comes first and the usage after it, both on
    // standard error, so a pipe reading the results gets nothing.
    std::fprintf(stderr, "unknown command: %s\n%s", command.c_str(), usage.c_str());
    return 2;
}
