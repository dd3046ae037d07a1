// Test program: appends its arguments to the file named by KELP_RECORD, one
// call as "N args" followed by one "[arg]" line per argument.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* name = std::getenv("KELP_RECORD");
    if (!name) return 3;
    std::FILE* file = std::fopen(name, "a");
    if (!file) return 3;
    std::fprintf(file, "%d args\n", argc - 1);
    for (int i = 1; i < argc; ++i) std::fprintf(file, "[%s]\n", argv[i]);
    std::fclose(file);
    return 0;
}
