/*
 * Creates the in-place transform filter and hands it out as IUnknown through its IBaseFilter side.
 */
#include "maker/filters/PassThroughFilter.h"

#include "maker/filters/MakerGuids.h"

namespace maker::filters {

IUnknown* CreatePassThroughFilter() {
    return static_cast<IBaseFilter*>(new PassThroughFilter());
}

PassThroughFilter::PassThroughFilter() : CTransInPlaceFilter(CLSID_MakerPassThrough) {}

} // namespace maker::filters
