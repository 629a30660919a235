// The status pass's threads: a thread left joinable or an exception leaving
// a thread ends the whole application, so a pass that runs out of memory or
// threads must end as a failure of its own, with none of its work left
// running.
#include "tandro/Git/GitPassThreads.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

using namespace tandro;

namespace {

// Starts `allowed` threads, then fails as a system out of threads does.
GitPassThreads::Starter starterFailingAfter(int allowed)
{
    auto started = std::make_shared<std::atomic<int>>(0);
    return [started, allowed](std::function<void()> body) {
        if (started->fetch_add(1) >= allowed)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    };
}

} // namespace

TEST(GitPassThreads, SharedItemsRunOnceAndLateHelpersDoNothing)
{
    struct Case {
        const char *name;
        bool helpersStart;  // the pool runs the helpers at once, or only after the call
        bool postingFails;  // no helper can be handed over at all
        int throwingItem;   // -1: none
    };
    const Case cases[] = {
        {"helpers start at once", true, false, -1},
        {"helpers start after the caller has taken everything", false, false, -1},
        {"no helper to be had", false, true, -1},
        {"an item throws on a helper or the caller", true, false, 5},
        {"an item throws with helpers late", false, false, 0},
    };
    for (const Case &c : cases) {
        std::array<std::atomic<int>, 40> runs{};
        std::vector<std::function<void()>> late;
        const GitPassThreads::Poster post = [&](std::function<void()> helper) {
            if (c.postingFails)
                throw std::bad_alloc();
            if (c.helpersStart)
                std::thread(std::move(helper)).detach();
            else
                late.push_back(std::move(helper));
        };
        const auto work = [&](std::size_t i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++runs[i];
            if (int(i) == c.throwingItem)
                throw std::runtime_error("item failed");
        };
        // Run apart, so that a call that waits for a helper never started
        // fails here instead of hanging the test.
        auto call = std::async(std::launch::async, [&] { GitPassThreads::share(runs.size(), 3, work, post); });
        ASSERT_EQ(call.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.name;
        bool threw = false;
        try {
            call.get();
        } catch (const std::runtime_error &) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throwingItem >= 0) << c.name;
        for (std::size_t i = 0; i < runs.size(); ++i)
            EXPECT_EQ(runs[i], 1) << c.name << ", item " << i;
        // Helpers that get to run only now take nothing.
        EXPECT_EQ(late.size(), c.helpersStart || c.postingFails ? 0u : 3u) << c.name;
        for (auto &helper : late)
            helper();
        for (std::size_t i = 0; i < runs.size(); ++i)
            EXPECT_EQ(runs[i], 1) << c.name << ", item " << i << " after the late helpers";
    }
}

TEST(GitPassThreads, BackgroundWorkHandsBackWhatItThrew)
{
    std::atomic<bool> done{false};
    GitPassThreads::Background failing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done = true;
        throw std::runtime_error("out of memory");
    });
    EXPECT_THROW(failing.finish(), std::runtime_error);
    EXPECT_TRUE(done);
    EXPECT_NO_THROW(failing.finish()) << "told once";

    // No thread to be had: the work is done before the caller goes on.
    bool ranInline = false;
    GitPassThreads::Background inlineWork([&] { ranInline = true; }, starterFailingAfter(0));
    EXPECT_TRUE(ranInline);
    EXPECT_NO_THROW(inlineWork.finish());

    // Never finished: joined when it goes, its exception dropped.
    {
        GitPassThreads::Background abandoned([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            throw std::runtime_error("nobody asked");
        });
    }
}
