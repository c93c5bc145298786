#include "platform/background_host_lookup.h"

#include "platform/ipv4_address.h"
#include "platform/socket_errors.h"

#include <cstdint>
#include <mutex>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// What the workers and the lookup share; whoever of them is last closes the descriptor.
struct BackgroundHostLookup::Shared {
    Shared() : fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Shared() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    // The worker of lookup `lookup` has its answer; only the one under way is heard.
    void Answer(unsigned lookup, const HostAnswer& found) {
        std::lock_guard<std::mutex> lock(mutex);
        if (lookup != current) {
            return;
        }
        answer = found;
        answered = true;
        const uint64_t one = 1;
        static_cast<void>(::write(fd, &one, sizeof one));
    }

    const int fd;
    std::mutex mutex;
    unsigned current = 0; // the lookup under way; a number no worker has when none is
    bool answered = false;
    HostAnswer answer;
};

BackgroundHostLookup::BackgroundHostLookup() : m_shared(std::make_shared<Shared>()) {}

BackgroundHostLookup::~BackgroundHostLookup() {
    Cancel();
}

int BackgroundHostLookup::Descriptor() const {
    return m_shared->fd;
}

void BackgroundHostLookup::LookUp(const std::string& host, Done done) {
    unsigned lookup = 0;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        lookup = ++m_shared->current;
        m_shared->answered = false;
    }
    m_done = std::move(done);
    try {
        std::thread([shared = m_shared, host, lookup] {
            HostAnswer answer;
            answer.found = ResolveIpv4(host, &answer.address, &answer.error);
            shared->Answer(lookup, answer);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: no lookup could be made, and that answer too comes from the
        // event loop.
        m_shared->Answer(lookup, {false, 0, WSANO_RECOVERY});
    }
}

void BackgroundHostLookup::Cancel() {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    ++m_shared->current;
    m_shared->answered = false;
    m_done = nullptr;
}

void BackgroundHostLookup::OnReadable() {
    uint64_t count = 0;
    static_cast<void>(::read(m_shared->fd, &count, sizeof count));
    HostAnswer answer;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (!m_shared->answered || !m_done) {
            return;
        }
        m_shared->answered = false;
        answer = m_shared->answer;
    }
    Done done = std::move(m_done);
    m_done = nullptr;
    done(answer);
}
