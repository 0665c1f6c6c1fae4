#include "tests/robustness/bounded_stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "bridge/run.h"

namespace quarvex::robustness {
namespace {

constexpr std::uint8_t kPaint = 0xA5;

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::abort();
}

// A thread stack of our own: mapped with an inaccessible page below it, painted, so that what
// the thread touched can be measured afterwards.
class PaintedStack {
 public:
  explicit PaintedStack(std::size_t bytes) {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    bytes_ = (bytes + page_ - 1) / page_ * page_;
    void* map = mmap(nullptr, bytes_ + page_, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED) fail("mmap of a thread stack");
    map_ = static_cast<std::uint8_t*>(map);
    if (mprotect(map_, page_, PROT_NONE) != 0) fail("mprotect of a stack guard page");
    std::memset(low(), kPaint, bytes_);
  }
  PaintedStack(const PaintedStack&) = delete;
  PaintedStack& operator=(const PaintedStack&) = delete;
  ~PaintedStack() { munmap(map_, bytes_ + page_); }

  std::uint8_t* low() const { return map_ + page_; }
  std::size_t bytes() const { return bytes_; }

  // From the top down to the lowest byte that lost its paint.
  std::size_t used() const {
    const std::uint8_t* p = low();
    const std::uint8_t* end = low() + bytes_;
    while (p < end && *p == kPaint) ++p;
    return static_cast<std::size_t>(end - p);
  }

 private:
  std::size_t page_ = 0;
  std::size_t bytes_ = 0;
  std::uint8_t* map_ = nullptr;
};

struct ThreadStart {
  void (*entry)(void*);
  void* arg;
};

void* thread_entry(void* p) {
  auto* start = static_cast<ThreadStart*>(p);
  start->entry(start->arg);
  return nullptr;
}

// Starts `entry(arg)` on a thread running on `stack`.
pthread_t start_thread(PaintedStack& stack, ThreadStart& start) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (pthread_attr_setstack(&attr, stack.low(), stack.bytes()) != 0) fail("pthread_attr_setstack");
  pthread_t thread;
  if (pthread_create(&thread, &attr, &thread_entry, &start) != 0) fail("pthread_create");
  pthread_attr_destroy(&attr);
  return thread;
}

// A hint to the processor that this thread spins.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// One request at a time between the call's thread and the thread that serves it. A call of
// deep input makes hundreds of thousands of round trips of a few microseconds each, so a side
// first spins a little on the state; then it sleeps on a condition variable. The state changes
// under the mutex that the sleeper checks it under, so no wake-up can be lost. A side that
// waits far longer than any round trip takes (yet less than the test's time limit) ends the
// process with a message: a stuck handshake fails the test instead of hanging it.
class Forwarding {
 public:
  abi::Closure target{};

  static abi::Buffer forward(void* env, abi::Buffer request) {
    auto* self = static_cast<Forwarding*>(env);
    self->post(kRequest, request);
    self->await([](State s) { return s == kReply; });
    return self->buffer_;
  }

  // Serves requests until the call ends; gives the final reply.
  abi::Buffer serve() {
    while (await([](State s) { return s == kRequest || s == kDone; }) == kRequest) {
      post(kReply, target.call(target.env, buffer_));
    }
    return buffer_;
  }

  void finish(abi::Buffer reply) { post(kDone, reply); }

 private:
  enum State { kIdle, kRequest, kReply, kDone };
  static constexpr int kSpins = 200;
  static constexpr std::chrono::seconds kPatience{60};

  template <class Accept>
  State await(Accept accept) {
    for (int spin = 0; spin < kSpins; ++spin) {
      State now = state_.load();
      if (accept(now)) return now;
      spin_pause();
    }
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kPatience, [&] { return accept(state_.load()); })) {
      std::fprintf(stderr, "bounded_stack: no reply across threads in %llds (state %d)\n",
                   static_cast<long long>(kPatience.count()), static_cast<int>(state_.load()));
      std::abort();
    }
    return state_.load();
  }

  // The buffer goes before the state: whoever sees the state sees the buffer.
  void post(State to, abi::Buffer buffer) {
    buffer_ = buffer;
    {
      std::lock_guard lock(mutex_);
      state_.store(to);
    }
    changed_.notify_one();
  }

  std::atomic<State> state_{kIdle};
  abi::Buffer buffer_{};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace

void run_on_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (pthread_attr_setstacksize(&attr, stack_bytes) != 0) fail("pthread_attr_setstacksize");
  ThreadStart start{[](void* p) { (*static_cast<const std::function<void()>*>(p))(); },
                    const_cast<std::function<void()>*>(&body)};
  pthread_t thread;
  if (pthread_create(&thread, &attr, &thread_entry, &start) != 0) fail("pthread_create");
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
}

simhost::Expansion expand_on_stack(simhost::SimHost& host, std::size_t stack_bytes,
                                   std::string_view args, std::string_view item,
                                   std::size_t* stack_used) {
  struct Call {
    abi::RunFunction run;
    abi::BridgeConfig config;
    Forwarding forwarding;
  } call;
  call.run = run_function_for(host.variant());
  return host.call_raw(args, item, [&](abi::BridgeConfig config) {
    call.forwarding.target = config.dispatch;
    call.config = config;
    call.config.dispatch = abi::Closure{&Forwarding::forward, &call.forwarding};
    PaintedStack stack(stack_bytes);
    ThreadStart start{[](void* p) {
                        auto* c = static_cast<Call*>(p);
                        c->forwarding.finish(c->run(c->config));
                      },
                      &call};
    pthread_t thread = start_thread(stack, start);
    abi::Buffer reply = call.forwarding.serve();
    pthread_join(thread, nullptr);
    if (stack_used != nullptr) *stack_used = stack.used();
    return reply;
  });
}

}  // namespace quarvex::robustness
