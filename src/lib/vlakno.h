#pragma once
// Runs one function on a new thread with a stack of the given size and waits
// for it; the start-up thread of window mode.
#include <cstddef>
#include <functional>

inline constexpr std::size_t ZASOBNIK_SPUSTENIA = 8 * 1024 * 1024;

// False when the thread cannot be created; `telo` has then not run.
bool spusti_na_vlakne(std::size_t zasobnik, const char* meno, const std::function<void()>& telo);
