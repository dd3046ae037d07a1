/* A program of another product: it knows nothing of our platform and loads
 * the user exit by the path of its file, as the network product does.
 *   foreign_host LIBRARY PROGRAM [ARG...] */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

struct KelpArgs {
    unsigned short count;
    const char* args[9];
    unsigned short lengths[9];
};

int main(int argc, char** argv) {
    if (argc < 3 || argc - 3 > 9) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        printf("dlopen: %s\n", dlerror());
        return 1;
    }
    unsigned short (*kelpexit)(const char*, const struct KelpArgs*) = NULL;
    *(void**)&kelpexit = dlsym(library, "KELPEXIT");
    if (kelpexit == NULL) return 1;
    struct KelpArgs args;
    memset(&args, 0, sizeof args);
    args.count = (unsigned short)(argc - 3);
    for (int i = 0; i < args.count; ++i) {
        args.args[i] = argv[i + 3];
        args.lengths[i] = (unsigned short)strlen(argv[i + 3]);
    }
    printf("KELPEXIT returned %u\n", kelpexit(argv[2], &args));
    return dlclose(library);
}
