#pragma once
// Patience with files that another process holds for a moment (Windows only): virus scanners and
// indexers open new files briefly, sync clients hold the .bak.
#include <functional>

namespace quillet {

// The longest a step is retried, in all.
constexpr unsigned long kSharingPatienceMs = 2000;

// Runs the step; while it fails with ERROR_SHARING_VIOLATION or ERROR_LOCK_VIOLATION, runs it again
// after a short pause that doubles each time, until it succeeds or patienceMs have passed. The result
// and the last error are the last run's.
bool RetryWhileShared(const std::function<bool()>& step, unsigned long patienceMs = kSharingPatienceMs);

// The same for a step that replaces or deletes a file: a file that another process holds open refuses
// to be replaced or deleted with ERROR_ACCESS_DENIED rather than a sharing violation, so that error is
// retried too (a read-only attribute, the other cause, is taken off before such a step).
bool RetryWhileHeld(const std::function<bool()>& step, unsigned long patienceMs = kSharingPatienceMs);

} // namespace quillet
