// Numbers in files never follow a host program's locale: a program that sets
// a comma-decimal LC_NUMERIC would otherwise make printf write "0,5", which
// no reader takes. Writers of text files hold this scope while they format.
#pragma once

namespace plat {

// For its lifetime the calling thread formats and reads numbers in the "C"
// locale, whatever the process's locale; other threads are not affected.
// Scopes nest.
class ScopedCNumbers {
public:
    ScopedCNumbers();
    ~ScopedCNumbers();
    ScopedCNumbers(const ScopedCNumbers&) = delete;
    ScopedCNumbers& operator=(const ScopedCNumbers&) = delete;

private:
    void* previous_;  // the thread's locale before the scope
};

}  // namespace plat
