// A file system whose folders take names of at most a given number of bytes,
// for the tests of writers on such a system (an encrypted home folder takes
// 143, against 255 on most others): every call is passed through to a
// backing folder, a name longer than the limit is refused with ENAMETOOLONG
// as such a system refuses it, and the limit is what the system says of its
// folders. Run in the foreground on one thread:
//   short_names_fs BACKING MOUNT_POINT LONGEST
// It ends, unmounted, on SIGTERM, SIGINT or an unmount of MOUNT_POINT.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

std::string g_Backing;
size_t g_Longest = 0;

std::string Real(const char* path) { return g_Backing + path; }

// Whether the last part of `path` is longer than the folders take.
bool TooLong(const char* path)
{
    const std::string text(path);
    const size_t slash = text.rfind('/');
    return text.size() - (slash == std::string::npos ? 0 : slash + 1) > g_Longest;
}

int Answer(int result) { return result < 0 ? -errno : 0; }

int GetAttr(const char* path, struct stat* st, fuse_file_info*)
{
    if (TooLong(path)) return -ENAMETOOLONG;
    return Answer(::lstat(Real(path).c_str(), st));
}

int ReadLink(const char* path, char* buffer, size_t size)
{
    const ssize_t length = ::readlink(Real(path).c_str(), buffer, size - 1);
    if (length < 0) return -errno;
    buffer[length] = 0;
    return 0;
}

int MakeNode(const char* path, mode_t mode, dev_t device)
{
    if (TooLong(path)) return -ENAMETOOLONG;
    return Answer(::mknod(Real(path).c_str(), mode, device));
}

int MakeFolder(const char* path, mode_t mode)
{
    if (TooLong(path)) return -ENAMETOOLONG;
    return Answer(::mkdir(Real(path).c_str(), mode));
}

int Unlink(const char* path) { return Answer(::unlink(Real(path).c_str())); }

int RemoveFolder(const char* path) { return Answer(::rmdir(Real(path).c_str())); }

int SymLink(const char* target, const char* path)
{
    if (TooLong(path)) return -ENAMETOOLONG;
    return Answer(::symlink(target, Real(path).c_str()));
}

int Rename(const char* from, const char* to, unsigned int flags)
{
    if (TooLong(to)) return -ENAMETOOLONG;
    return Answer(::renameat2(AT_FDCWD, Real(from).c_str(), AT_FDCWD, Real(to).c_str(), flags));
}

int Link(const char* from, const char* to)
{
    if (TooLong(to)) return -ENAMETOOLONG;
    return Answer(::link(Real(from).c_str(), Real(to).c_str()));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info* file)
{
    if (file) return Answer(::fchmod(static_cast<int>(file->fh), mode));
    return Answer(::chmod(Real(path).c_str(), mode));
}

int ChangeOwner(const char* path, uid_t user, gid_t group, fuse_file_info*)
{
    return Answer(::lchown(Real(path).c_str(), user, group));
}

int Truncate(const char* path, off_t size, fuse_file_info* file)
{
    if (file) return Answer(::ftruncate(static_cast<int>(file->fh), size));
    return Answer(::truncate(Real(path).c_str(), size));
}

int Open(const char* path, fuse_file_info* file)
{
    const int fd = ::open(Real(path).c_str(), file->flags);
    if (fd < 0) return -errno;
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* file)
{
    if (TooLong(path)) return -ENAMETOOLONG;
    const int fd = ::open(Real(path).c_str(), file->flags, mode);
    if (fd < 0) return -errno;
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    const ssize_t done = ::pread(static_cast<int>(file->fh), buffer, size, offset);
    return done < 0 ? -errno : static_cast<int>(done);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    const ssize_t done = ::pwrite(static_cast<int>(file->fh), buffer, size, offset);
    return done < 0 ? -errno : static_cast<int>(done);
}

int StatFs(const char*, struct statvfs* st)
{
    if (::statvfs(g_Backing.c_str(), st) != 0) return -errno;
    st->f_namemax = g_Longest;
    return 0;
}

int Release(const char*, fuse_file_info* file) { return Answer(::close(static_cast<int>(file->fh))); }

int Sync(const char*, int dataOnly, fuse_file_info* file)
{
    const int fd = static_cast<int>(file->fh);
    return Answer(dataOnly ? ::fdatasync(fd) : ::fsync(fd));
}

int ReadFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    DIR* folder = ::opendir(Real(path).c_str());
    if (!folder) return -errno;
    while (const dirent* entry = ::readdir(folder)) {
        struct stat st = {};
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0))) break;
    }
    ::closedir(folder);
    return 0;
}

int SetTimes(const char* path, const struct timespec times[2], fuse_file_info* file)
{
    if (file) return Answer(::futimens(static_cast<int>(file->fh), times));
    return Answer(::utimensat(AT_FDCWD, Real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::atoi(argv[3]) <= 0) {
        std::fprintf(stderr, "usage: short_names_fs BACKING MOUNT_POINT LONGEST\n");
        return 2;
    }
    char* backing = ::realpath(argv[1], nullptr);
    if (!backing) {
        std::perror(argv[1]);
        return 2;
    }
    g_Backing = backing;
    std::free(backing);
    g_Longest = static_cast<size_t>(std::atoi(argv[3]));

    fuse_operations operations = {};
    operations.getattr = GetAttr;
    operations.readlink = ReadLink;
    operations.mknod = MakeNode;
    operations.mkdir = MakeFolder;
    operations.unlink = Unlink;
    operations.rmdir = RemoveFolder;
    operations.symlink = SymLink;
    operations.rename = Rename;
    operations.link = Link;
    operations.chmod = ChangeMode;
    operations.chown = ChangeOwner;
    operations.truncate = Truncate;
    operations.open = Open;
    operations.read = Read;
    operations.write = Write;
    operations.statfs = StatFs;
    operations.release = Release;
    operations.fsync = Sync;
    operations.readdir = ReadFolder;
    operations.create = Create;
    operations.utimens = SetTimes;

    // Attributes and names are not cached: each look reaches the backing
    // folder, as the engine's looks reach a disk.
    char program[] = "short_names_fs";
    char foreground[] = "-f";
    char oneThread[] = "-s";
    char option[] = "-o";
    char options[] = "fsname=short_names,attr_timeout=0,entry_timeout=0,negative_timeout=0";
    char* arguments[] = {program, foreground, oneThread, option, options, argv[2], nullptr};
    return fuse_main(6, arguments, &operations, nullptr);
}
