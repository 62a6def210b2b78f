/*
 * Implements two scoped guards for causing file-system faults: one drops root's
 * permission-overriding capabilities, the other sets a file-size limit with SIGXFSZ ignored. Each
 * constructor saves the previous state, and each destructor restores only what was actually
 * changed.
 */
#include "tests/support/file_access.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testSupport {

namespace {

// All four capability numbers are below 32, so they fit the first 32-bit word of the capability
// data.
constexpr unsigned int overrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER) | (1u << CAP_LINUX_IMMUTABLE);

bool getCapabilities(__user_cap_data_struct data[2])
{
    // Version 3 uses two data structs; pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct data[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ObeyFilePermissions::ObeyFilePermissions()
{
    // Without root, file permissions already apply, so the guard is active without changing
    // anything.
    if (::geteuid() != 0) {
        _active = true;
        return;
    }
    __user_cap_data_struct data[2]{};
    if (!getCapabilities(data))
        return;
    _effective[0] = data[0].effective;
    _effective[1] = data[1].effective;
    data[0].effective &= ~overrides;
    _dropped = setCapabilities(data);
    _active = _dropped;
}

ObeyFilePermissions::~ObeyFilePermissions()
{
    if (!_dropped)
        return;
    __user_cap_data_struct data[2]{};
    if (!getCapabilities(data))
        return;
    data[0].effective = _effective[0];
    data[1].effective = _effective[1];
    setCapabilities(data);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // Only the soft limit is lowered; the hard limit stays as it was.
    if (::getrlimit(RLIMIT_FSIZE, &_previous) != 0)
        return;
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The signal is ignored before the limit is lowered, so an oversized write fails with EFBIG
    // and does not kill the process.
    _ignoring = ::sigaction(SIGXFSZ, &ignore, &_previousAction) == 0;
    if (!_ignoring)
        return;
    rlimit limit = _previous;
    limit.rlim_cur = bytes;
    _active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (_active)
        ::setrlimit(RLIMIT_FSIZE, &_previous);
    if (_ignoring)
        ::sigaction(SIGXFSZ, &_previousAction, nullptr);
}

} // namespace testSupport
