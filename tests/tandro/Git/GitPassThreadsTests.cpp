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
    // How the pool treats the helpers handed to it.
    enum class Helpers {
        atOnce, // each starts on a thread of its own at once
        before, // each runs to its end before the caller goes on
        late,   // none runs until after the call
        none,   // none can be handed over
    };
    struct Case {
        const char *name;
        Helpers helpers;
        int throwingItem; // -1: none
    };
    const Case cases[] = {
        {"helpers start at once", Helpers::atOnce, -1},
        {"helpers take all they can before the caller starts", Helpers::before, -1},
        {"helpers start after the caller has taken everything", Helpers::late, -1},
        {"no helper to be had", Helpers::none, -1},
        {"an item throws on a helper or the caller", Helpers::atOnce, 5},
        {"an item throws on a helper that ran first", Helpers::before, 7},
        {"an item throws with helpers late", Helpers::late, 0},
    };
    for (const Case &c : cases) {
        std::array<std::atomic<int>, 40> runs{};
        std::vector<std::function<void()>> late;
        const GitPassThreads::Poster post = [&](std::function<void()> helper) {
            switch (c.helpers) {
            case Helpers::atOnce:
                std::thread(std::move(helper)).detach();
                break;
            case Helpers::before:
                std::thread(std::move(helper)).join();
                break;
            case Helpers::late:
                late.push_back(std::move(helper));
                break;
            case Helpers::none:
                throw std::bad_alloc();
            }
        };
        std::thread::id caller;
        std::thread::id tookFirst;
        const auto work = [&](std::size_t i) {
            if (i == 0)
                tookFirst = std::this_thread::get_id();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++runs[i];
            if (int(i) == c.throwingItem)
                throw std::runtime_error("item failed");
        };
        // Run apart, so that a call that waits for a helper never started
        // fails here instead of hanging the test.
        auto call = std::async(std::launch::async, [&] {
            caller = std::this_thread::get_id();
            GitPassThreads::share(runs.size(), 3, work, post);
        });
        ASSERT_EQ(call.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.name;
        bool threw = false;
        try {
            call.get();
        } catch (const std::runtime_error &) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throwingItem >= 0) << c.name;
        EXPECT_EQ(tookFirst, caller) << c.name << ": the first item, the largest, is the caller's";
        for (std::size_t i = 0; i < runs.size(); ++i)
            EXPECT_EQ(runs[i], 1) << c.name << ", item " << i;
        // Helpers that get to run only now take nothing.
        EXPECT_EQ(late.size(), c.helpers == Helpers::late ? 3u : 0u) << c.name;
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
