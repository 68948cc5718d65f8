/*
 * Writes the output file and cleans up after it. open creates the file without following a
 * symbolic link or truncating, and prepare rejects the input's inode. For a regular file, prepare
 * records the file's own identity and only then truncates. write loops over partial writes, and
 * patch overwrites bytes already written in place. commit syncs and closes; if it never succeeds,
 * discard (also run by the destructor) unlinks the path, but only while it still names the same
 * inode.
 */
#include "VqfOutput.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

VqfOutput::VqfOutput(std::string path) : path_(std::move(path))
{
}

VqfOutput::~VqfOutput()
{
    discard();
}

bool VqfOutput::open(dev_t inputDevice, ino_t inputInode)
{
    // Not truncated on opening: only once it is known not to be the input.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return errno == ELOOP ? fail("it is a symbolic link") : failWithErrno();
    return prepare(inputDevice, inputInode);
}

bool VqfOutput::prepare(dev_t inputDevice, ino_t inputInode)
{
    struct stat status {};
    if (::fstat(fd_, &status) != 0)
        return failWithErrno();
    // This catches the same path given twice as well as a hard link. Since nothing was truncated
    // yet, the input stays untouched.
    if (status.st_dev == inputDevice && status.st_ino == inputInode) {
        ::close(fd_);
        fd_ = -1;
        return fail("it is the input file");
    }
    // A device or FIFO leaves removable_ false, so it is never truncated, synced or unlinked.
    if (!S_ISREG(status.st_mode))
        return true;
    removable_ = true;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    // removable_ is already set, so a file whose truncation fails is still removed on discard.
    return ::ftruncate(fd_, 0) == 0 || failWithErrno();
}

bool VqfOutput::write(const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        // With no SA_RESTART, a write that a stop signal interrupts returns -1 and fails here.
        const ssize_t done = ::write(fd_, bytes, size);
        if (done < 0)
            return failWithErrno();
        bytes += done;
        size -= std::size_t(done);
        // This includes the header; encode subtracts its size to get the data size.
        written_ += std::uint64_t(done);
    }
    return true;
}

bool VqfOutput::patch(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size)
{
    // pwrite leaves both the file offset and written_ unchanged.
    const ssize_t done = ::pwrite(fd_, bytes, size, off_t(offset));
    if (done < 0)
        return failWithErrno();
    return std::size_t(done) == size || fail("the disk took only part of the header");
}

bool VqfOutput::commit()
{
    // A device such as /dev/full cannot be synced; a file must be.
    if (removable_ && ::fsync(fd_) != 0)
        return failWithErrno();
    // fd_ is reset before close so discard never closes it twice. If close fails, removable_ stays
    // true and the file is removed.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        return failWithErrno();
    removable_ = false;
    return true;
}

void VqfOutput::discard()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    // Only the file this run opened: not whatever took its name since.
    struct stat status {};
    // lstat does not follow a link, so a symbolic link put in the file's place never matches the
    // inode.
    if (removable_ && ::lstat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_)
        ::unlink(path_.c_str());
    removable_ = false;
}

bool VqfOutput::fail(const std::string& cause)
{
    error_ = "Cannot write '" + path_ + "': " + cause;
    return false;
}

bool VqfOutput::failWithErrno()
{
    return fail(std::strerror(errno));
}
