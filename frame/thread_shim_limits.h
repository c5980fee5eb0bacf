// Read before every source of the module's code (-include, CMakeLists.txt),
// so that what needs a thread primitive frame/cxx_runtime.cpp lacks fails to
// link. winpthread's header gives a recursive mutex a static initialiser,
// which std::recursive_mutex takes and then locks with pthread_mutex_lock:
// the module's own knows plain mutexes only and would wait on it for ever.
// Without it, the C++ runtime makes each recursive mutex with
// pthread_mutexattr_settype, which the module does not have.
#pragma once

#include <pthread.h>

#undef PTHREAD_RECURSIVE_MUTEX_INITIALIZER
