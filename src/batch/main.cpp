// ks600batch: the road of one analysis without windows, for automation.
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ks600batch signal FILE.hrm\n");
        return 2;
    }
    std::fprintf(stderr, "unknown command: %s\n", argv[1]);
    return 2;
}
