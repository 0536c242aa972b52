#pragma once

#include <cstdlib>
#include <string>

namespace tvtest
{
// Sets an environment variable for one scope and restores it afterwards; a null value
// unsets it.
class ScopedEnv
{
public:
    ScopedEnv (const char* name, const char* value) : name (name)
    {
        if (const char* old = std::getenv (name))
        {
            hadValue = true;
            previous = old;
        }
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnv()
    {
        if (hadValue)
            ::setenv (name, previous.c_str(), 1);
        else
            ::unsetenv (name);
    }

    ScopedEnv (const ScopedEnv&) = delete;
    ScopedEnv& operator= (const ScopedEnv&) = delete;

private:
    const char* name;
    bool hadValue = false;
    std::string previous;
};
} // namespace tvtest
