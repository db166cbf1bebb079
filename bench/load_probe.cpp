// A host that does nothing but load libvostrel.so, for the loading
// benchmark (load_bench.cpp): the library reads the configuration named by
// VOSTREL_REGISTRY, builds its tables and frees the parsed store while
// dlopen runs. Prints one line: the nanoseconds dlopen took, then the
// process's resident memory (VmRSS) before, its peak (VmHWM) after and its
// resident memory after, in KiB, as /proc/self/status gives them.
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

namespace {

// The value of a field of /proc/self/status in KiB, or -1.
long StatusKib(const char* field)
{
    FILE* status = fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long value = -1;
    size_t n = strlen(field);
    while (fgets(line, sizeof line, status) != nullptr)
        if (strncmp(line, field, n) == 0 && line[n] == ':') sscanf(line + n + 1, "%ld", &value);
    fclose(status);
    return value;
}

}  // namespace

int main()
{
    long before = StatusKib("VmRSS");
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    void* library = dlopen(VOSTREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (library == nullptr) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    long long ns = (long long)(end.tv_sec - start.tv_sec) * 1000000000 + (end.tv_nsec - start.tv_nsec);
    printf("%lld %ld %ld %ld\n", ns, before, StatusKib("VmHWM"), StatusKib("VmRSS"));
    return 0;
}
