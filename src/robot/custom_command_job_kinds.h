#pragma once
// Fills the transport's factory of job kinds with the four kinds, as createCustomCommandJobByType
// makes them: an HTTP GET job with empty URL and login, a program job with no file, a Python job
// with module "not set yet" and no script, a generic job of type "not set yet" without delegate;
// both flags false. Programs call it once at start-up, before any job text is read; calling it
// again does no harm. Any thread.
inline constexpr const char* CCJ_NOT_SET_YET = "not set yet";

void registerCustomCommandJobKinds();
