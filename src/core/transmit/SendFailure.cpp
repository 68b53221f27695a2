#include "transmit/SendFailure.h"

namespace corvane::transmit {

SendFailureReport ClassifySendFailure(int failureCode) {
    switch (failureCode) {
    case 503:
        return {5011, true, false};
    case 521:
        return {5017, true, false};
    case 550:
        return {5015, true, false};
    case 553:
        return {5012, true, false};
    case 999:
        return {5013, false, false};
    case -996:
        return {5019, false, false};
    case -997:
        return {5018, false, false};
    case -998:
        return {5016, false, true};
    case -999:
        return {5014, false, true};
    default:
        return {0, true, false};
    }
}

} // namespace corvane::transmit
