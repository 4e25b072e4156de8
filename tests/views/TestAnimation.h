#pragma once
// Animation services put in place of the process-wide one for the life of a test.
#include <memory>
#include "animation/AnimationEngine.h"
#include "animation/AnimationService.h"

// Our engine on a clock that the test steps.
struct ManualAnimation
{
    std::shared_ptr<AnimationEngine::CManualFrames> frames = std::make_shared<AnimationEngine::CManualFrames>();
    CAnimationService service{AnimationEngine::CreateBackend(frames)};
    CAnimationServiceRegistry registry{[this] { return &service; }};
    CAnimationServiceRegistry::CScope scope{registry};
};

// No service at all: pages change at once.
struct NoAnimation
{
    CAnimationService refused{nullptr};
    CAnimationServiceRegistry registry{[this] { return &refused; }};
    CAnimationServiceRegistry::CScope scope{registry};
};
