#pragma once

#include <functional>

// Runs WORK on the database thread and waits for it: what belongs to a
// thread rather than to the process (such as the file access rights of its
// user) applies to the database's files only when set there too.
void RunOnDatabaseThread(const std::function<void()> &work);
