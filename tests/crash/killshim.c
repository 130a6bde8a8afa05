// Stops the program from outside at a chosen file call: loaded with LD_PRELOAD, it counts the
// calls that change files under one folder (creating opens, writes, syncs, renames, links,
// unlinks, truncations, new folders) once armed, and sends the process SIGKILL (or SIGSTOP)
// right before the N-th. Nothing of the program knows of it.
//
//   MIRVO_KILLSHIM_DIR    the folder watched (absolute)
//   MIRVO_KILLSHIM_AT     N: the call stopped before; 0 or unset: none, only counted
//   MIRVO_KILLSHIM_SIGNAL "STOP" to hold the process there instead of killing it
//   MIRVO_KILLSHIM_ARMED  "1": counting from the start; otherwise from killshim_arm()
//   MIRVO_KILLSHIM_LOG    a file that gets one line per call counted ("<n> <call> <path>")
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// -1 until setUp() has read the environment, then 0 for not counting or 1 for counting.
static int armed = -1;
static long counted;
static long stopAt;
static int stopSignal = SIGKILL;
// Kept without trailing slashes, because under() looks at the character right after this prefix.
static char folder[PATH_MAX];
static size_t folderLength;
static int logFd = -1;
// Set while a thread is inside the shim's own bookkeeping, so a wrapped call made from there
// passes through uncounted. Being per thread, it does not hide calls of other threads.
static __thread int inside;

// Reads the environment once, on the first wrapped call or the first arm or disarm; later calls
// return at once.
static void setUp(void)
{
    if (armed >= 0) return;
    const char* dir = getenv("MIRVO_KILLSHIM_DIR");
    const char* at = getenv("MIRVO_KILLSHIM_AT");
    const char* sig = getenv("MIRVO_KILLSHIM_SIGNAL");
    const char* on = getenv("MIRVO_KILLSHIM_ARMED");
    const char* log = getenv("MIRVO_KILLSHIM_LOG");
    if (dir && *dir) {
        // strncpy() does not terminate a cut string; the bytes left over in this zeroed static
        // array do.
        strncpy(folder, dir, sizeof folder - 2);
        folderLength = strlen(folder);
        while (folderLength > 1 && folder[folderLength - 1] == '/') folder[--folderLength] = 0;
    }
    stopAt = at ? atol(at) : 0;
    if (sig && strcmp(sig, "STOP") == 0) stopSignal = SIGSTOP;
    // A raw system call, since openat() is wrapped here and would enter setUp() again while armed
    // is still -1.
    if (log && *log) logFd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // Assigned last, as it also marks the set-up as finished.
    armed = on && strcmp(on, "1") == 0;
}

// Arms the counting (from the program's own process, before the command it stops).
void killshim_arm(void)
{
    // Has to run before armed is set: with armed already 1, setUp() would return early and the
    // folder and N would never be read.
    setUp();
    armed = 1;
}
// The count is kept, so killshim_count() can still be read afterwards.
void killshim_disarm(void)
{
    setUp();
    armed = 0;
}
long killshim_count(void) { return counted; }

// True for the folder itself and what lies below it: with "/tmp/x", "/tmp/x/a" matches and
// "/tmp/xy" does not. With no folder set nothing matches.
static int under(const char* path)
{
    return folderLength > 0 && strncmp(path, folder, folderLength) == 0 &&
           (path[folderLength] == '/' || path[folderLength] == 0);
}

// Writes an absolute path to out, which must hold PATH_MAX bytes. The text is joined, not
// resolved, so it works for a file that does not exist yet: "a.jpg" relative to a descriptor open
// on "/tmp/x" becomes "/tmp/x/a.jpg". Returns 0 when the base cannot be found.
static int pathUnder(int dirfd, const char* path, char* out)
{
    if (!path) return 0;
    if (path[0] == '/') {
        strncpy(out, path, PATH_MAX - 1);
        out[PATH_MAX - 1] = 0;
    } else {
        char base[PATH_MAX / 2];
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base)) return 0;
        } else {
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            const ssize_t n = readlink(link, base, sizeof base - 1);
            if (n <= 0) return 0;
            // readlink() does not terminate what it writes; one byte was held back for this.
            base[n] = 0;
        }
        snprintf(out, PATH_MAX, "%s/%s", base, path);
    }
    return under(out);
}

// Finds the file's current path through /proc. Pipes and sockets give a text such as "pipe:[123]",
// which is not under the folder, so output to them is not counted.
static int fdUnder(int fd, char* out)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, out, PATH_MAX - 1);
    if (n <= 0) return 0;
    out[n] = 0;
    return under(out);
}

// Runs before the real call: with N = 3, two calls have taken effect and the third is logged but
// not made. The line is written before the signal because nothing can be written after SIGKILL.
static void count(const char* call, const char* path)
{
    ++counted;
    if (logFd >= 0) {
        char line[PATH_MAX + 64];
        const int n = snprintf(line, sizeof line, "%ld %s %s\n", counted, call, path);
        // A raw system call again, to stay out of the wrapped write().
        if (n > 0) (void)!syscall(SYS_write, logFd, line, (size_t)n);
    }
    // Equality makes it fire once, so a process held by SIGSTOP and then continued goes on with
    // this call and the later ones.
    if (stopAt > 0 && counted == stopAt) syscall(SYS_kill, getpid(), stopSignal);
}

// Common path of the wrappers that take a name; byFd() does the same for descriptors. Calls made
// while disarmed do not advance the count, so N is relative to the arming.
static void byPath(const char* call, int dirfd, const char* path)
{
    setUp();
    if (armed != 1 || inside) return;
    inside = 1;
    char full[PATH_MAX];
    if (pathUnder(dirfd, path, full)) count(call, full);
    inside = 0;
}

static void byFd(const char* call, int fd)
{
    setUp();
    if (armed != 1 || inside) return;
    inside = 1;
    char full[PATH_MAX];
    if (fdUnder(fd, full)) count(call, full);
    inside = 0;
}

// Looks up the next definition after this library, normally the C library's. Calling the name
// directly would re-enter the wrapper.
#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

// O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared; a plain test for non-zero
// would take opening a directory for a creation.
static int creating(int flags) { return (flags & (O_CREAT | O_TRUNC)) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// The mode argument an opening call carries when it creates.
#define MODE_OF(flags, mode)                                                                       \
    mode_t mode = 0;                                                                               \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                         \
        va_list ap;                                                                                \
        va_start(ap, flags);                                                                       \
        mode = va_arg(ap, mode_t);                                                                 \
        va_end(ap);                                                                                \
    }

// Opening without creating or truncating changes no file and is not counted; later writes through
// the descriptor are.
int open(const char* path, int flags, ...)
{
    MODE_OF(flags, mode)
    if (creating(flags)) byPath("open", AT_FDCWD, path);
    return REAL(open)(path, flags, mode);
}
// The 64-bit names are separate symbols that a program may be linked against, so each needs a
// wrapper of its own.
int open64(const char* path, int flags, ...)
{
    MODE_OF(flags, mode)
    if (creating(flags)) byPath("open", AT_FDCWD, path);
    return REAL(open64)(path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...)
{
    MODE_OF(flags, mode)
    if (creating(flags)) byPath("open", dirfd, path);
    return REAL(openat)(dirfd, path, flags, mode);
}
int openat64(int dirfd, const char* path, int flags, ...)
{
    MODE_OF(flags, mode)
    if (creating(flags)) byPath("open", dirfd, path);
    return REAL(openat64)(dirfd, path, flags, mode);
}
// No flag test: creat() creates or truncates by definition.
int creat(const char* path, mode_t mode)
{
    byPath("open", AT_FDCWD, path);
    return REAL(creat)(path, mode);
}
int creat64(const char* path, mode_t mode)
{
    byPath("open", AT_FDCWD, path);
    return REAL(creat64)(path, mode);
}
// Counted once per call whatever its size, so a kill here leaves none of this call's bytes in the
// file.
ssize_t write(int fd, const void* data, size_t size)
{
    byFd("write", fd);
    return REAL(write)(fd, data, size);
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t at)
{
    byFd("write", fd);
    return REAL(pwrite)(fd, data, size, at);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at)
{
    byFd("write", fd);
    return REAL(pwrite64)(fd, data, size, at);
}
ssize_t writev(int fd, const struct iovec* iov, int n)
{
    byFd("write", fd);
    return REAL(writev)(fd, iov, n);
}
// Data already written stays in the kernel's cache when the process is killed, so stopping here
// does not lose it as a power cut could.
int fsync(int fd)
{
    byFd("sync", fd);
    return REAL(fsync)(fd);
}
int fdatasync(int fd)
{
    byFd("sync", fd);
    return REAL(fdatasync)(fd);
}
int ftruncate(int fd, off_t size)
{
    byFd("truncate", fd);
    return REAL(ftruncate)(fd, size);
}
int ftruncate64(int fd, off64_t size)
{
    byFd("truncate", fd);
    return REAL(ftruncate64)(fd, size);
}
// Judged and logged by the destination, so a search of the log must use the new name.
int rename(const char* from, const char* to)
{
    byPath("rename", AT_FDCWD, to);
    return REAL(rename)(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    byPath("rename", toDir, to);
    return REAL(renameat)(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    byPath("rename", toDir, to);
    return REAL(renameat2)(fromDir, from, toDir, to, flags);
}
// Here too the name being created decides, not the existing file.
int link(const char* from, const char* to)
{
    byPath("link", AT_FDCWD, to);
    return REAL(link)(from, to);
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    byPath("link", toDir, to);
    return REAL(linkat)(fromDir, from, toDir, to, flags);
}
int unlink(const char* path)
{
    byPath("unlink", AT_FDCWD, path);
    return REAL(unlink)(path);
}
// Logged as "unlink" even when the flags ask for a directory to be removed.
int unlinkat(int dirfd, const char* path, int flags)
{
    byPath("unlink", dirfd, path);
    return REAL(unlinkat)(dirfd, path, flags);
}
// Shares the "unlink" label, while rmdir() has its own.
int remove(const char* path)
{
    byPath("unlink", AT_FDCWD, path);
    return REAL(remove)(path);
}
int mkdir(const char* path, mode_t mode)
{
    byPath("mkdir", AT_FDCWD, path);
    return REAL(mkdir)(path, mode);
}
int rmdir(const char* path)
{
    byPath("rmdir", AT_FDCWD, path);
    return REAL(rmdir)(path);
}
