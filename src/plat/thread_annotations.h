#pragma once
// Annotations for clang's thread-safety analysis (-Wthread-safety, on in the clang builds): a
// field marked HUB_GUARDED_BY_CONTEXT(checker) may be touched only where the function checked
// that thread checker first (HUB_CHECK_CALLED_ON_VALID_THREAD), so the compiler sees the rule a
// header writes. Other compilers read them as nothing. Any thread; they cost nothing at run time.

#if defined(__clang__)
#define HUB_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define HUB_THREAD_ANNOTATION(x)
#endif

// A type whose objects stand for a permission to touch what they guard (a thread checker).
#define HUB_CAPABILITY(name) HUB_THREAD_ANNOTATION(capability(name))
// An object that holds a capability for the rest of its scope.
#define HUB_SCOPED_CAPABILITY HUB_THREAD_ANNOTATION(scoped_lockable)
#define HUB_ACQUIRE(...) HUB_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define HUB_RELEASE(...) HUB_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// A field that only the owner of the capability (the checked thread) may read or write.
#define HUB_GUARDED_BY(x) HUB_THREAD_ANNOTATION(guarded_by(x))
#define HUB_GUARDED_BY_CONTEXT(checker) HUB_GUARDED_BY(checker)
// A function that may run only where the checker was checked.
#define HUB_REQUIRES_CONTEXT(checker) HUB_THREAD_ANNOTATION(requires_capability(checker))
