// SPDX-License-Identifier: Apache-2.0
/* What the linked builds call instead of dlopen and dlsym (CMakeLists.txt renames the two, in
 * Binding.c too): the library is the one the program was linked against, and each entry point is
 * the address that the link resolved, so every MQI call goes through the program's link. */

#include <stddef.h>
#include <string.h>

/* Only their addresses are taken, so their parameters are left out. */
void MQCONN(void);
void MQCONNX(void);
void MQDISC(void);
void MQOPEN(void);
void MQCLOSE(void);
void MQGET(void);
void MQPUT(void);
void MQPUT1(void);
void MQINQ(void);
void MQSET(void);
void MQBEGIN(void);
void MQCMIT(void);
void MQBACK(void);
void MQSTAT(void);
void MQCB(void);
void MQCTL(void);
void MQSUB(void);
void MQSUBRQ(void);
void MQCRTMH(void);
void MQDLTMH(void);
void MQSETMP(void);
void MQINQMP(void);
void MQDLTMP(void);

typedef void (*EntryPoint)(void);

static const struct {
    const char* name;
    EntryPoint entryPoint;
} kLinked[] = {
    {"MQCONN", MQCONN},   {"MQCONNX", MQCONNX}, {"MQDISC", MQDISC},   {"MQOPEN", MQOPEN},
    {"MQCLOSE", MQCLOSE}, {"MQGET", MQGET},     {"MQPUT", MQPUT},     {"MQPUT1", MQPUT1},
    {"MQINQ", MQINQ},     {"MQSET", MQSET},     {"MQBEGIN", MQBEGIN}, {"MQCMIT", MQCMIT},
    {"MQBACK", MQBACK},   {"MQSTAT", MQSTAT},   {"MQCB", MQCB},       {"MQCTL", MQCTL},
    {"MQSUB", MQSUB},     {"MQSUBRQ", MQSUBRQ}, {"MQCRTMH", MQCRTMH}, {"MQDLTMH", MQDLTMH},
    {"MQSETMP", MQSETMP}, {"MQINQMP", MQINQMP}, {"MQDLTMP", MQDLTMP}};

static int linked;

void* linkedLibrary(const char* file, int mode)
{
    (void)file;
    (void)mode;
    return &linked;
}

void* linkedEntryPoint(void* library, const char* name)
{
    if (library != &linked)
        return NULL;
    for (size_t i = 0; i < sizeof kLinked / sizeof *kLinked; ++i) {
        if (strcmp(kLinked[i].name, name) == 0) {
            /* A function's address as the object pointer that dlsym returns. */
            union {
                EntryPoint function;
                void* object;
            } address = {kLinked[i].entryPoint};
            return address.object;
        }
    }
    return NULL;
}
