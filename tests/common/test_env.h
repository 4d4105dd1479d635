// Environment variables set and cleared by tests, on POSIX systems and on Windows.
#ifndef YOLKA_TESTS_TEST_ENV_H
#define YOLKA_TESTS_TEST_ENV_H

#include <cstdlib>

namespace test_env {

inline void set(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

inline void unset(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");  // an empty value removes the variable
#else
    unsetenv(name);
#endif
}

}  // namespace test_env

#endif
