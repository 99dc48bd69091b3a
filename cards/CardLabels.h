#pragma once

namespace velmora {

// Connects the card editor's label buttons to the label engine.
void registerCardLabels();

} // namespace velmora
