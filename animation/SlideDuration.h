#pragma once

// How long a page slide takes, in seconds.
constexpr double kSlideDuration = 0.4;
