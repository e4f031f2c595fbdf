// For now the list shows nothing; it comes with the score file.
#include "brondexh/score_list.h"

namespace brondexh {

void showScoreList() {}

}  // namespace brondexh
