// The serial line over termios: raw 8N1, reads that return at once, the
// device held exclusively (TIOCEXCL and an advisory lock, so two of our
// processes never share a port), and DTR, RTS and CTS through the modem-line
// calls. A pseudo-terminal has no modem lines (the calls answer ENOTTY): it
// is used as a line without them, never refused for it.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "common/pc_dirs.h"
#include "icddriver/serial/comport.h"

namespace comport {

bool SetCustomBaudRate(int fd, int baud);

namespace {

// How long a write waits for room in the system's queue before it gives up.
constexpr int kWriteWaitMs = 2000;

speed_t SpeedOf(int baud) {
    switch (baud) {
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return B0;
    }
}

bool NoModemLines() { return errno == ENOTTY || errno == EINVAL; }

class TTermiosLine final : public TSerialLine {
 public:
    explicit TTermiosLine(int fd) : fd_(fd) {}
    ~TTermiosLine() override { ::close(fd_); }
    TTermiosLine(const TTermiosLine&) = delete;
    TTermiosLine& operator=(const TTermiosLine&) = delete;

    // The kernel's queues are its own; there is nothing to size.
    bool SetQueues(int, int) override { return true; }

    bool SetupLine(int baud) override {
        termios t{};
        if (tcgetattr(fd_, &t) != 0) return false;
        cfmakeraw(&t);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        // HUPCL stays: closing the port drops DTR and RTS, as the ICD expects
        // of a host that lets go of it.
        t.c_cflag |= CS8 | CLOCAL | CREAD | HUPCL;
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        if (tcsetattr(fd_, TCSANOW, &t) != 0 || !SetSpeed(baud)) return false;
        return SetDtr(false) && SetRts(false);
    }

    bool GetTimeouts() override {
        termios t{};
        return tcgetattr(fd_, &t) == 0;
    }

    bool SetReadsReturnAtOnce() override {
        termios t{};
        if (tcgetattr(fd_, &t) != 0) return false;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        return tcsetattr(fd_, TCSANOW, &t) == 0;
    }

    bool ChangeBaudRate(int baud) override {
        return SetSpeed(baud) && SetDtr(true) && SetRts(false);
    }

    int Read(std::span<uint8_t> into) override {
        if (into.empty()) return 0;
        const ssize_t n = ::read(fd_, into.data(), into.size());
        if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
        return static_cast<int>(n);
    }

    int Write(std::span<const uint8_t> bytes) override {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return done > 0 ? static_cast<int>(done) : -1;
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, kWriteWaitMs) <= 0) break;
        }
        return static_cast<int>(done);
    }

    bool PurgeRx() override { return tcflush(fd_, TCIFLUSH) == 0; }
    bool PurgeTx() override { return tcflush(fd_, TCOFLUSH) == 0; }

    bool SetDtr(bool on) override { return SetModemLine(TIOCM_DTR, on); }
    bool SetRts(bool on) override { return SetModemLine(TIOCM_RTS, on); }

    bool GetCts(bool& cts) override {
        int bits = 0;
        if (ioctl(fd_, TIOCMGET, &bits) != 0) {
            cts = false;
            return NoModemLines();
        }
        cts = (bits & TIOCM_CTS) != 0;
        return true;
    }

 private:
    bool SetSpeed(int baud) {
        const speed_t speed = SpeedOf(baud);
        if (speed == B0) return baud > 0 && SetCustomBaudRate(fd_, baud);
        termios t{};
        if (tcgetattr(fd_, &t) != 0) return false;
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        return tcsetattr(fd_, TCSANOW, &t) == 0;
    }

    bool SetModemLine(int line, bool on) {
        if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
        return NoModemLines();
    }

    int fd_;
};

class TTermiosSystem final : public TSerialSystem {
 public:
    std::unique_ptr<TSerialLine> Open(const std::string& deviceName) override {
        const std::string path = ComDevicePath(deviceName, pc_dirs::IniFilePath());
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return nullptr;
        termios t{};
        // Not a terminal device, or already held by another process.
        if (tcgetattr(fd, &t) != 0 || ioctl(fd, TIOCEXCL) != 0 ||
            flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<TTermiosLine>(fd);
    }
};

}  // namespace

TSerialSystem& TermiosSystem() {
    static TTermiosSystem system;
    return system;
}

}  // namespace comport
