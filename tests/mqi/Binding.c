// SPDX-License-Identifier: Apache-2.0
/* The frame that the C MQI programs here share (Binding.h): loading the library, running
 * twinfeed-qm and the program itself, the temporary store and the result. */

#define _GNU_SOURCE
#include "Binding.h"

#include <dlfcn.h>
#include <ftw.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

// Resolves the library's symbols into a caller's table, runs child programs to their exit and
// points them at a fresh database path through the environment. Failed checks share one counter,
// which finish turns into the exit status after it has removed the folder.
extern char** environ;

int failures = 0;

int loadEntryPoints(void (**slots)(void), const char* const* names, size_t count)
{
    // RTLD_NOW makes an unresolved symbol fail here, with a message, and not at some later call.
    void* library = dlopen("libmqm_r.so", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "libmqm_r.so not loaded: %s\n", dlerror());
        return 0;
    }
    for (size_t i = 0; i < count; ++i) {
        *(void**)&slots[i] = dlsym(library, names[i]);
        if (!slots[i]) {
            fprintf(stderr, "entry point %s missing\n", names[i]);
            return 0;
        }
    }
    return 1;
}

int runProgram(char* const argv[])
{
    pid_t pid;
    int status = 0;
    if (posix_spawn(&pid, argv[0], NULL, NULL, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid)
        return 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int useTemporaryStore(char* folder)
{
    if (!mkdtemp(folder)) {
        perror("mkdtemp");
        return 0;
    }
    // The suffix /qmgr.db takes 8 characters and the terminator one, so 16 leaves room.
    size_t size = strlen(folder) + 16;
    char* store = malloc(size);
    if (!store) {
        perror("malloc");
        return 0;
    }
    snprintf(store, size, "%s/qmgr.db", folder);
    setenv("TWINFEED_QM_STORE", store, 1);
    free(store);
    return 1;
}

static int removeEntry(const char* path, const struct stat* st, int flag, struct FTW* ftw)
{
    (void)st, (void)flag, (void)ftw;
    return remove(path);
}

int finish(const char* folder)
{
    // FTW_DEPTH visits a folder's contents before the folder itself, because remove deletes only
    // empty directories; FTW_PHYS keeps the walk from following links.
    nftw(folder, removeEntry, 8, FTW_DEPTH | FTW_PHYS);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    else
        printf("all checks passed\n");
    return failures ? 1 : 0;
}
