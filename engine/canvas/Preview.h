#pragma once
// Template preview for the program's "--template PATH" flag: builds, in the active scene, a camera,
// a canvas scaled from the 1080 x 1920 reference and one instance of the template, so that the
// program can step a frame and write a screenshot.

#include <string>

namespace engine {

class Engine;

// PATH is a template path under the UISystem's resource root, or (a developer's own file) an
// existing file on disk. Adds a UISystem when the engine has none, and loads the atlases in
// <resource root>/art/*.json when the renderer has no sprites yet. Behaviours that are not
// registered are skipped with a warning. False (with an error line) when nothing could be shown.
bool PreviewTemplate(Engine& engine, const std::string& path);

}  // namespace engine
