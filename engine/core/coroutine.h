#pragma once
// g++ 12 ships <coroutine>; emscripten's libc++ 13 has only the experimental
// header, and clang 14 looks the traits up there. `engine::coro` names
// whichever is present.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
