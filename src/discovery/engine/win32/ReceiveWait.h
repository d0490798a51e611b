#pragma once

// The wait that every receive of the Windows channel shares: the socket is made non-blocking
// with its read events tied to the channel's read event, and one receive attempt after another
// is made, with a wait on the read and the stop event (and the interface watch's event, for a
// batch) between them, until an attempt gives a result; and the single attempt of a fill that
// does not wait. Only the channel's Windows files include this header.
#include <climits>
#include <winsock2.h>

#include "discovery/engine/ChannelHandles.h"
#include "text/Status.h"

namespace orvdsc {

// What an attempt returns when nothing is queued; any other value is the receive's status.
constexpr int RECEIVE_PENDING = -1;
// What the wait returns when it ended for the watch's event, with nothing received.
constexpr int RECEIVE_NOTICE = -2;

// The wait loop itself, for a socket already set up by ReceiveWhenReady.
template <typename Attempt>
[[nodiscard]] int WaitAndAttempt(const ChannelHandles& handles, uint32_t timeoutSeconds,
                                 Attempt& attempt, WSAEVENT notices) {
    // Whole seconds as the engine counts them, multiplied in 32 bits as the wait takes them.
    const DWORD milliseconds = timeoutSeconds * 1000u;
    // The wait reports the lowest of the events that are set, so the order is the precedence:
    // a datagram before the stop signal, the stop signal before a notice.
    const WSAEVENT events[3] = {handles.readEvent.Get(), handles.stopEvent.Get(), notices};
    const DWORD count = notices != WSA_INVALID_EVENT ? 3 : 2;
    for (;;) {
        // Reset before every try: the receive below re-arms the read event, so a datagram that
        // arrives after it sets the event again, and a stale signal cannot make the wait spin.
        WSAResetEvent(handles.readEvent.Get());
        const int status = attempt();
        if (status != RECEIVE_PENDING) {
            return status;
        }
        DWORD woken = WSAWaitForMultipleEvents(count, events, FALSE, milliseconds, FALSE);
        if (woken == WSA_WAIT_TIMEOUT) {
            return ST_NOT_WRITABLE;
        }
        if (woken == WSA_WAIT_EVENT_0 + 2 && count == 3) {
            // The watch's event stays set until the watch takes the notice.
            return RECEIVE_NOTICE;
        }
        if (woken != WSA_WAIT_EVENT_0) {
            return ST_STOPPED;
        }
    }
}

// Runs `attempt` (one non-blocking receive: a status, or RECEIVE_PENDING) until it gives a
// status, waiting at most timeoutSeconds between tries: 3 on the time-out, 2 when the stop
// signal is set or the wait fails, 5 when the socket cannot be set up, and RECEIVE_NOTICE when
// `notices` (an event of the interface watch, or WSA_INVALID_EVENT for none) is set while
// nothing is queued and the stop signal is not. The socket is blocking again afterwards.
template <typename Attempt>
[[nodiscard]] int ReceiveWhenReady(const ChannelHandles& handles, uint32_t timeoutSeconds,
                                   Attempt attempt, WSAEVENT notices = WSA_INVALID_EVENT) {
    SOCKET socketHandle = handles.socket.Get();
    u_long nonBlocking = 1;
    if (ioctlsocket(socketHandle, FIONBIO, &nonBlocking) != 0) {
        return ST_SYSTEM;
    }
    int status = ST_SYSTEM;
    if (WSAEventSelect(socketHandle, handles.readEvent.Get(), FD_READ | FD_CLOSE) == 0) {
        status = WaitAndAttempt(handles, timeoutSeconds, attempt, notices);
        WSAEventSelect(socketHandle, handles.readEvent.Get(), 0);
    }
    u_long blocking = 0;
    ioctlsocket(socketHandle, FIONBIO, &blocking);
    return status;
}

// Runs `attempt` once, on the socket made non-blocking for it: no event is tied and nothing is
// waited for. Its status, 3 when nothing was queued, or 5 when the socket cannot be set up. The
// socket is blocking again afterwards.
template <typename Attempt> int AttemptWithoutWait(const ChannelHandles& handles, Attempt attempt) {
    SOCKET socketHandle = handles.socket.Get();
    u_long nonBlocking = 1;
    if (ioctlsocket(socketHandle, FIONBIO, &nonBlocking) != 0) {
        return ST_SYSTEM;
    }
    const int status = attempt();
    u_long blocking = 0;
    ioctlsocket(socketHandle, FIONBIO, &blocking);
    return status == RECEIVE_PENDING ? ST_NOT_WRITABLE : status;
}

// Clamps a buffer length to what the Windows Sockets calls take.
inline int ReceiveCapacity(uint32_t length) {
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

} // namespace orvdsc
