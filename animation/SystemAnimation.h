#pragma once
// The system's animation manager, timer and transition library behind the animation backend.
#include <windows.h>
#include <functional>
#include <memory>
#include "animation/AnimationBackend.h"

// Makes an object by class identifier, as CoCreateInstance does.
using CreateInstanceFunction = std::function<HRESULT(REFCLSID, REFIID, void**)>;

// The three objects made through createInstance; none when any is missing or they do not
// work together (the objects already made are let go).
std::unique_ptr<CAnimationBackend> CreateSystemAnimation(const CreateInstanceFunction& createInstance);

// CoCreateInstance for the system's own objects.
HRESULT CreateSystemInstance(REFCLSID clsid, REFIID iid, void** out);
