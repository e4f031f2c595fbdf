#pragma once

namespace brondexh {

// The ranked list of the best scores, on the "$" key.
void showScoreList();

}  // namespace brondexh
