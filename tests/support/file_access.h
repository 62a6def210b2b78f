#pragma once

// Faults of the file system a test can cause without privileges: a folder that refuses writes, a file-size limit.

#include <sys/resource.h>

#include <csignal>

namespace testSupport {

// While it lives, this thread obeys file permissions even when it runs as root: the capabilities that override
// them are taken out of its effective set (and put back afterwards). Without root it changes nothing.
class ObeyFilePermissions
{
public:
    ObeyFilePermissions();
    ~ObeyFilePermissions();
    ObeyFilePermissions(const ObeyFilePermissions &) = delete;
    ObeyFilePermissions &operator=(const ObeyFilePermissions &) = delete;

    // False when the capabilities could not be dropped (the test cannot make a folder read-only then).
    bool active() const { return _active; }

private:
    bool _active = false;
    bool _dropped = false;
    unsigned int _effective[2] = {0, 0};
};

// While it lives, no file this process writes may grow past `bytes`; a write past it fails with EFBIG instead of
// ending the process (SIGXFSZ is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active() const { return _active; }

private:
    bool _active = false;
    bool _ignoring = false;
    rlimit _previous{};
    struct sigaction _previousAction{};
};

} // namespace testSupport
