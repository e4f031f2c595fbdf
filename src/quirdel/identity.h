// Who the game is, as the door library shows it: title, version, file base
// name, score order and the credit texts.
#pragma once

namespace quirdel {

// Sets the identity fields of the session record, in their order; the
// credit texts are stored scrambled and restored as they are set.
void setProgramIdentity();

}  // namespace quirdel
