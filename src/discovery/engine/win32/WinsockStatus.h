#pragma once

namespace orvdsc {

// Maps a Windows Sockets error (WSAGetLastError) to a status as StatusFromErrno maps the
// POSIX error numbers: WSAEACCES 2, WSAEINVAL 8, WSAEMFILE 4; anything else 99. Winsock has
// no counterpart of ENOENT, EIO, ENFILE, EFBIG, ENOSPC or EPIPE among its socket errors.
[[nodiscard]] int StatusFromWsaError(int wsaError);

} // namespace orvdsc
