/*
 * Folds Linux errno values into the coarser set of platform status codes through one switch;
 * several values share a code, so a caller that must tell them apart has to look at errno before
 * converting.
 */
#include "platform/kernel/host_errors.h"

#include <cerrno>

#include "platform/kernel/errors.h"

APIRET ApiFromErrno(int err) {
    switch (err) {
        case 0:
            return NO_ERROR;
        case ENOENT:
            // Linux also reports ENOENT for a missing directory in the middle of a path, so that
            // case arrives here as a missing file too.
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
        case ELOOP:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ENOTEMPTY:
        case EEXIST:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EROFS:
            return ERROR_WRITE_PROTECT;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case EBUSY:
        case ETXTBSY:
            return ERROR_SHARING_VIOLATION;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        case ESPIPE:
            return ERROR_SEEK_ON_DEVICE;
        case ENOEXEC:
            return ERROR_BAD_FORMAT;
        case EINTR:
            return ERROR_INTERRUPT;
        case EAGAIN:
            // A non-blocking read from an empty pipe ends here.
            return ERROR_NO_DATA;
        case ENOTSUP:
            return ERROR_NOT_SUPPORTED;
        // Values without a case of their own still yield a failure, never NO_ERROR.
        default:
            return ERROR_GEN_FAILURE;
    }
}
