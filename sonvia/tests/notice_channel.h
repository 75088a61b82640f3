#pragma once
// What the reconnection tests listen with: a capture channel that keeps every notification in
// order and may run a call of the test's from inside one, and a watchdog for calls that might
// never return.
#include "engine_test_support.h"

#include <sonvia/sonvia.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace enginetest {

class NoticeChannel : public IAudioCaptureChannel {
public:
    using IAudioCaptureChannel::IAudioCaptureChannel;
    // Runs inside on_notify for `code`, after the notification was noted.
    using Hook = std::function<void(int value)>;

    int on_notify(int code, int value, int) override
    {
        Hook hook;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_notices.emplace_back(code, value);
            const auto it = m_hooks.find(code);
            if (it != m_hooks.end())
                hook = it->second;
        }
        if (hook)
            hook(value);
        return 0;
    }
    void on_pcm_buffer(short *, int, int, int) override { }
    void on_aac_buffer(unsigned char *, int, int, double) override { ++packets; }

    void setHook(int code, Hook hook)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hooks[code] = std::move(hook);
    }
    // The codes told about stream `which`, in order.
    std::vector<int> codesFor(int which)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<int> codes;
        for (const auto &[code, value] : m_notices) {
            if (value == which && code != NotifyCaptureModeLost)
                codes.push_back(code);
        }
        return codes;
    }
    bool heard(int code, int *value = nullptr)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto &[c, v] : m_notices) {
            if (c == code) {
                if (value)
                    *value = v;
                return true;
            }
        }
        return false;
    }
    // Opens stream `which` (0 the microphone, 1 the output) with `open` as the application
    // does: an opening the server is slow to make returns false and is finished on the
    // engine's thread, which then tells it back. True once the stream is open; what its
    // opening told is forgotten then, so that a test sees only what comes after.
    bool opened(const std::function<bool()> &open, int which, int milliseconds = 60000)
    {
        if (open())
            return true;
        if (!waitFor([&] { return told(which, NotifyDeviceBack); }, milliseconds))
            return false;
        forget(which);
        return true;
    }
    // Starts stream `which` with `start` as Record or Play does: a start that outlasts its
    // bound on a busy machine gives the stream up (told lost), the engine opens it again (told
    // back), and the button is pressed again. True once the stream runs; what the failed
    // starts told is forgotten then, once the word of the return has come.
    bool started(const std::function<bool()> &start, int which, int milliseconds = 60000)
    {
        if (start())
            return true;
        if (!waitFor(start, milliseconds))
            return false;
        waitFor(
            [&] {
                const std::vector<int> codes = codesFor(which);
                return codes.empty() || codes.back() == NotifyDeviceBack;
            },
            milliseconds);
        forget(which);
        return true;
    }
    size_t noticeCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_notices.size();
    }

    std::atomic<int> packets { 0 };

private:
    static bool isAboutStream(int code)
    {
        return code == NotifyDeviceLost || code == NotifyDeviceBack || code == NotifyDeviceMissing;
    }
    void forget(int which)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_notices.erase(std::remove_if(m_notices.begin(), m_notices.end(),
                            [which](const std::pair<int, int> &notice) {
                                return notice.second == which && isAboutStream(notice.first);
                            }),
            m_notices.end());
    }
    bool told(int which, int code)
    {
        const std::vector<int> codes = codesFor(which);
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }

    std::mutex m_lock;
    std::vector<std::pair<int, int>> m_notices;
    std::map<int, Hook> m_hooks;
};

// Runs `call` on a thread of its own and waits up to `seconds` for it; false when it has not
// returned by then (it is left running: a hung call cannot be taken back).
inline bool returnsWithin(std::function<void()> call, int seconds)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([call = std::move(call), done] {
        call();
        *done = true;
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!*done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return *done;
}

} // namespace enginetest
