/*
 * Keeps an editing timeline in memory as a tree of reference-counted nodes and answers queries
 * about it by index and by time. A client gets loose nodes from CreateEmptyNode, joins them with
 * SrcAdd, VTrackInsBefore and AddGroup, then reads or cuts the result. Ownership runs downwards:
 * the timeline references its groups and a node references its children, while the links up to the
 * parent and the timeline hold no reference and are cleared when their target goes. The children
 * of a track are kept sorted by start, and GetNextSrc relies on that order.
 */
#include "platform/dshow/Timeline.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/MediaType.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tlx::dshow {
namespace {

// Fills an interface slot with a method that returns E_NOTIMPL and leaves its out parameters
// untouched, so a caller must test the result before reading them.
#define TLX_NOT_BUILT(name, ...)                                                                                       \
    HRESULT name(__VA_ARGS__) override {                                                                               \
        return E_NOTIMPL;                                                                                              \
    }

// Node needs only the name at this point; its two methods that convert a Timeline pointer to
// IAMTimeline are defined once that class is complete.
class Timeline;

// A plain value into an out parameter.
template <class T, class V> HRESULT Answer(T* out, const V& value) {
    if (!out)
        return E_POINTER;
    *out = static_cast<T>(value);
    return S_OK;
}

// One node of any kind; the interfaces it answers depend on the kind.
class Node final : public IAMTimelineObj,
                   public IAMTimelineComp,
                   public IAMTimelineGroup,
                   public IAMTimelineTrack,
                   public IAMTimelineSrc {
public:
    // `owner` holds the timeline while it lives and null after it has gone.
    Node(TIMELINE_MAJOR_TYPE kind, std::shared_ptr<Timeline*> owner) : m_kind(kind), m_owner(std::move(owner)) {}
    // A child can outlive this node when a client still holds it, so its parent pointer is cleared
    // first. In the reverse order, Release could destroy the child and the write would land in
    // freed memory.
    ~Node() {
        for (Node* child : m_children) {
            child->m_parent = nullptr;
            child->Release();
        }
        FreeMediaType(m_type);
    }

    // A node admits only to the interfaces that fit its kind: a group answers both IAMTimelineComp
    // and IAMTimelineGroup, a composite only the first. Each of the five bases brings its own
    // IUnknown, so the one from IAMTimelineObj is used every time; COM compares objects by that
    // pointer.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IAMTimelineObj)
            return GiveInterface(static_cast<IAMTimelineObj*>(this), ppv);
        if (riid == IID_IAMTimelineComp &&
            (m_kind == TIMELINE_MAJOR_TYPE_GROUP || m_kind == TIMELINE_MAJOR_TYPE_COMPOSITE))
            return GiveInterface(static_cast<IAMTimelineComp*>(this), ppv);
        if (riid == IID_IAMTimelineGroup && m_kind == TIMELINE_MAJOR_TYPE_GROUP)
            return GiveInterface(static_cast<IAMTimelineGroup*>(this), ppv);
        if (riid == IID_IAMTimelineTrack && m_kind == TIMELINE_MAJOR_TYPE_TRACK)
            return GiveInterface(static_cast<IAMTimelineTrack*>(this), ppv);
        if (riid == IID_IAMTimelineSrc && m_kind == TIMELINE_MAJOR_TYPE_SOURCE)
            return GiveInterface(static_cast<IAMTimelineSrc*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TLX_COM_REFCOUNTED

    // The node behind an interface of this timeline; null for anything else.
    static Node* Of(IUnknown* p) { return dynamic_cast<Node*>(Obj(p)); }
    // Gives the reference from QueryInterface straight back, so the result is borrowed and must
    // not be released. An object of another class that does implement the interface passes here
    // and is turned into null by the dynamic_cast in Of.
    static IAMTimelineObj* Obj(IUnknown* p) {
        IAMTimelineObj* obj = nullptr;
        if (p && p->QueryInterface(IID_IAMTimelineObj, reinterpret_cast<void**>(&obj)) >= 0 && obj)
            obj->Release(); // the caller's reference keeps it alive
        return obj;
    }

    // --- IAMTimelineObj
    HRESULT GetStartStop(REFERENCE_TIME* pStart, REFERENCE_TIME* pStop) override {
        if (!pStart || !pStop)
            return E_POINTER;
        *pStart = m_start;
        *pStop = m_stop;
        return S_OK;
    }
    TLX_NOT_BUILT(GetStartStop2, REFTIME*, REFTIME*)
    TLX_NOT_BUILT(FixTimes, REFERENCE_TIME*, REFERENCE_TIME*)
    TLX_NOT_BUILT(FixTimes2, REFTIME*, REFTIME*)
    HRESULT SetStartStop(REFERENCE_TIME start, REFERENCE_TIME stop) override {
        // Equal times are accepted and describe an empty stretch, which is also the state of a new
        // node (0, 0).
        if (stop < start)
            return E_INVALIDARG;
        m_start = start;
        m_stop = stop;
        // A moved source may now belong elsewhere in its track's start order, so the track sorts
        // again. Tracks and composites keep their place, because their order in the parent is
        // their priority.
        if (m_parent && m_kind == TIMELINE_MAJOR_TYPE_SOURCE)
            m_parent->SortSources();
        return S_OK;
    }
    TLX_NOT_BUILT(SetStartStop2, REFTIME, REFTIME)
    TLX_NOT_BUILT(GetPropertySetter, IPropertySetter**)
    TLX_NOT_BUILT(SetPropertySetter, IPropertySetter*)
    TLX_NOT_BUILT(GetSubObject, IUnknown**)
    TLX_NOT_BUILT(SetSubObject, IUnknown*)
    TLX_NOT_BUILT(SetSubObjectGUID, GUID)
    TLX_NOT_BUILT(SetSubObjectGUIDB, BSTR)
    TLX_NOT_BUILT(GetSubObjectGUID, GUID*)
    TLX_NOT_BUILT(GetSubObjectGUIDB, BSTR*)
    TLX_NOT_BUILT(GetSubObjectLoaded, BOOL*)
    HRESULT GetTimelineType(TIMELINE_MAJOR_TYPE* pVal) override { return Answer(pVal, m_kind); }
    TLX_NOT_BUILT(SetTimelineType, TIMELINE_MAJOR_TYPE)
    TLX_NOT_BUILT(GetUserID, long*)
    TLX_NOT_BUILT(SetUserID, long)
    TLX_NOT_BUILT(GetGenID, long*)
    TLX_NOT_BUILT(GetUserName, BSTR*)
    TLX_NOT_BUILT(SetUserName, BSTR)
    TLX_NOT_BUILT(GetUserData, BYTE*, long*)
    TLX_NOT_BUILT(SetUserData, BYTE*, long)
    HRESULT GetMuted(BOOL* pVal) override { return Answer(pVal, m_muted); }
    HRESULT SetMuted(BOOL newVal) override {
        m_muted = newVal;
        return S_OK;
    }
    TLX_NOT_BUILT(GetLocked, BOOL*)
    TLX_NOT_BUILT(SetLocked, BOOL)
    TLX_NOT_BUILT(GetDirtyRange, REFERENCE_TIME*, REFERENCE_TIME*)
    TLX_NOT_BUILT(GetDirtyRange2, REFTIME*, REFTIME*)
    TLX_NOT_BUILT(SetDirtyRange, REFERENCE_TIME, REFERENCE_TIME)
    TLX_NOT_BUILT(SetDirtyRange2, REFTIME, REFTIME)
    TLX_NOT_BUILT(ClearDirty)
    HRESULT Remove() override {
        // A group in the timeline's list has no parent either, so it gets S_FALSE here and is
        // taken out with RemGroupFromList instead.
        if (!m_parent)
            return S_FALSE;
        // Detach gives up the parent's reference, which may be the last one, so no member is
        // touched after this call.
        m_parent->Detach(this);
        return S_OK;
    }
    TLX_NOT_BUILT(RemoveAll)
    HRESULT GetTimelineNoRef(IAMTimeline** ppResult) override;
    // Climbs the parent links starting at the node itself, so a group answers with itself. A
    // source on a track that has not been put under a group reaches the top without a match and
    // gives E_NOINTERFACE with a null pointer.
    HRESULT GetGroupIBelongTo(IAMTimelineGroup** ppGroup) override {
        if (!ppGroup)
            return E_POINTER;
        Node* n = this;
        while (n && n->m_kind != TIMELINE_MAJOR_TYPE_GROUP)
            n = n->m_parent;
        *ppGroup = nullptr;
        if (!n)
            return E_NOINTERFACE;
        return GiveInterface(static_cast<IAMTimelineGroup*>(n), reinterpret_cast<void**>(ppGroup));
    }
    // Counts the ancestors: a group is at 0, a track directly in it at 1 and a source on that
    // track at 2.
    HRESULT GetEmbedDepth(long* pVal) override {
        if (!pVal)
            return E_POINTER;
        long depth = 0;
        for (Node* n = m_parent; n; n = n->m_parent)
            ++depth;
        *pVal = depth;
        return S_OK;
    }

    // --- IAMTimelineComp
    HRESULT VTrackInsBefore(IAMTimelineObj* track, long priority) override {
        Node* n = Of(track);
        // Only a loose track or composite is accepted. A node has a single parent pointer, so it
        // has to be removed from its old place before it can be inserted here.
        if (!n || (n->m_kind != TIMELINE_MAJOR_TYPE_TRACK && n->m_kind != TIMELINE_MAJOR_TYPE_COMPOSITE) ||
            n->m_parent || n == this)
            return E_INVALIDARG;
        // A priority below zero or past the end means append. With three children, 1 inserts
        // before the second child, while -1, 3 and 7 all put the node last.
        size_t at = priority < 0 || static_cast<size_t>(priority) > m_children.size() ? m_children.size()
                                                                                      : static_cast<size_t>(priority);
        n->AddRef();
        n->m_parent = this;
        m_children.insert(m_children.begin() + static_cast<long>(at), n);
        return S_OK;
    }
    TLX_NOT_BUILT(VTrackSwapPriorities, long, long)
    HRESULT VTrackGetCount(long* pVal) override { return Answer(pVal, static_cast<long>(m_children.size())); }
    HRESULT GetVTrack(IAMTimelineObj** pp, long which) override {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        if (which < 0 || static_cast<size_t>(which) >= m_children.size())
            return E_INVALIDARG;
        return GiveInterface(static_cast<IAMTimelineObj*>(m_children[static_cast<size_t>(which)]),
                             reinterpret_cast<void**>(pp));
    }
    // Tracks are not entered, so asking for sources gives 0. For a group with track A and a
    // composite holding tracks B and C, asking for tracks gives 3 in *pVal, and 4 in
    // *pValWithComps because the composite is added.
    HRESULT GetCountOfType(long* pVal, long* pValWithComps, TIMELINE_MAJOR_TYPE type) override {
        if (!pVal || !pValWithComps)
            return E_POINTER;
        std::vector<Node*> layers;
        Collect(type, layers);
        long comps = 0;
        CountComposites(comps);
        *pVal = static_cast<long>(layers.size());
        *pValWithComps = *pVal + comps;
        return S_OK;
    }
    // The index follows the order in which Collect visits the tree: with track A before a
    // composite of B and C, 0 is A, 1 is B and 2 is C. The list is built anew on each call, so an
    // index holds only until the tree changes.
    HRESULT GetRecursiveLayerOfType(IAMTimelineObj** pp, long which, TIMELINE_MAJOR_TYPE type) override {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        std::vector<Node*> layers;
        Collect(type, layers);
        if (which < 0 || static_cast<size_t>(which) >= layers.size())
            return E_INVALIDARG;
        return GiveInterface(static_cast<IAMTimelineObj*>(layers[static_cast<size_t>(which)]),
                             reinterpret_cast<void**>(pp));
    }
    TLX_NOT_BUILT(GetRecursiveLayerOfTypeI, IAMTimelineObj**, long*, TIMELINE_MAJOR_TYPE)
    TLX_NOT_BUILT(GetNextVTrack, IAMTimelineObj*, IAMTimelineObj**)

    // --- IAMTimelineGroup
    TLX_NOT_BUILT(SetTimeline, IAMTimeline*)
    HRESULT GetTimeline(IAMTimeline** pp) override;
    TLX_NOT_BUILT(GetPriority, long*)
    HRESULT GetMediaType(AM_MEDIA_TYPE* pmt) override { return pmt ? CopyMediaType(pmt, &m_type) : E_POINTER; }
    HRESULT SetMediaType(AM_MEDIA_TYPE* pmt) override {
        if (!pmt)
            return E_POINTER;
        // The old format block has to go before the copy overwrites the pointer to it, or it would
        // leak.
        FreeMediaType(m_type);
        return CopyMediaType(&m_type, pmt);
    }
    HRESULT SetOutputFPS(double fps) override {
        // Zero is accepted here and is what a new group reports, whereas the timeline's
        // SetDefaultFPS refuses it.
        if (fps < 0)
            return E_INVALIDARG;
        m_fps = fps;
        return S_OK;
    }
    HRESULT GetOutputFPS(double* pFPS) override { return Answer(pFPS, m_fps); }
    TLX_NOT_BUILT(SetGroupName, BSTR)
    TLX_NOT_BUILT(GetGroupName, BSTR*)
    TLX_NOT_BUILT(SetPreviewMode, BOOL)
    TLX_NOT_BUILT(GetPreviewMode, BOOL*)
    TLX_NOT_BUILT(SetMediaTypeForVB, long)
    TLX_NOT_BUILT(GetOutputBuffering, int*)
    TLX_NOT_BUILT(SetOutputBuffering, int)
    TLX_NOT_BUILT(SetSmartRecompressFormat, long*)
    TLX_NOT_BUILT(GetSmartRecompressFormat, long**)
    TLX_NOT_BUILT(IsSmartRecompressFormatSet, BOOL*)
    TLX_NOT_BUILT(IsRecompressFormatDirty, BOOL*)
    TLX_NOT_BUILT(ClearRecompressFormatDirty)
    TLX_NOT_BUILT(SetRecompFormatFromSource, IAMTimelineSrc*)

    // --- IAMTimelineTrack
    HRESULT SrcAdd(IAMTimelineObj* source) override {
        Node* n = Of(source);
        // The source must be loose, as it can sit on one track at a time. The track takes a
        // reference of its own, so the caller may release its pointer after the call.
        if (!n || n->m_kind != TIMELINE_MAJOR_TYPE_SOURCE || n->m_parent)
            return E_INVALIDARG;
        n->AddRef();
        n->m_parent = this;
        m_children.push_back(n);
        SortSources();
        return S_OK;
    }
    // Feeding *pInOut back in walks the track. With sources [0, 10) and [20, 30), a start value of
    // 0 gives the first and becomes 10; 10 gives the second and becomes 30; 30 gives S_FALSE and
    // stays as it is.
    HRESULT GetNextSrc(IAMTimelineObj** pp, REFERENCE_TIME* pInOut) override {
        if (!pp || !pInOut)
            return E_POINTER;
        *pp = nullptr;
        for (Node* s : m_children) {
            if (s->m_stop > *pInOut) {
                *pInOut = s->m_stop;
                return GiveInterface(static_cast<IAMTimelineObj*>(s), reinterpret_cast<void**>(pp));
            }
        }
        return S_FALSE;
    }
    TLX_NOT_BUILT(GetNextSrc2, IAMTimelineObj**, REFTIME*)
    HRESULT MoveEverythingBy(REFERENCE_TIME start, REFERENCE_TIME by) override {
        // Only sources that begin at or after `start` move, and both ends shift, so lengths and
        // media times stay the same. With start 20 and by 5, [20, 30) becomes [25, 35), while [10,
        // 30) stays although it reaches past 20.
        for (Node* s : m_children) {
            if (s->m_start >= start) {
                s->m_start += by;
                s->m_stop += by;
            }
        }
        // A negative shift can carry a source in front of one that stayed, so the order has to be
        // restored.
        SortSources();
        return S_OK;
    }
    TLX_NOT_BUILT(MoveEverythingBy2, REFTIME, REFTIME)
    HRESULT GetSourcesCount(long* pVal) override { return Answer(pVal, static_cast<long>(m_children.size())); }
    HRESULT AreYouBlank(long* pVal) override { return Answer(pVal, m_children.empty() ? 1 : 0); }
    HRESULT GetSrcAtTime(IAMTimelineObj** pp, REFERENCE_TIME time, long direction) override {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        // Only an exact hit at `time` is supported; a search towards either side is refused.
        if (direction != 0)
            return E_NOTIMPL;
        // The stop is exclusive: with [0, 10) and [10, 20), time 10 finds the second source. Where
        // sources overlap, the one that starts first is returned.
        for (Node* s : m_children)
            if (s->m_start <= time && time < s->m_stop)
                return GiveInterface(static_cast<IAMTimelineObj*>(s), reinterpret_cast<void**>(pp));
        return S_FALSE;
    }
    TLX_NOT_BUILT(GetSrcAtTime2, IAMTimelineObj**, REFTIME, long)
    TLX_NOT_BUILT(InsertSpace, REFERENCE_TIME, REFERENCE_TIME)
    TLX_NOT_BUILT(InsertSpace2, REFTIME, REFTIME)
    HRESULT ZeroBetween(REFERENCE_TIME start, REFERENCE_TIME stop) override;
    TLX_NOT_BUILT(ZeroBetween2, REFTIME, REFTIME)
    HRESULT GetNextSrcEx(IAMTimelineObj* last, IAMTimelineObj** pp) override {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        // A null `last` begins with the first source. A node that is not on this track leaves the
        // iterator at the end and gives S_FALSE, just as the final source does.
        Node* n = Of(last);
        auto it = n ? std::find(m_children.begin(), m_children.end(), n) : m_children.begin();
        if (n && it != m_children.end())
            ++it;
        if (it == m_children.end())
            return S_FALSE;
        return GiveInterface(static_cast<IAMTimelineObj*>(*it), reinterpret_cast<void**>(pp));
    }

    // --- IAMTimelineSrc
    HRESULT GetMediaTimes(REFERENCE_TIME* pStart, REFERENCE_TIME* pStop) override {
        if (!pStart || !pStop)
            return E_POINTER;
        *pStart = m_mediaStart;
        *pStop = m_mediaStop;
        return S_OK;
    }
    TLX_NOT_BUILT(GetMediaTimes2, REFTIME*, REFTIME*)
    TLX_NOT_BUILT(ModifyStopTime, REFERENCE_TIME)
    TLX_NOT_BUILT(ModifyStopTime2, REFTIME)
    TLX_NOT_BUILT(FixMediaTimes, REFERENCE_TIME*, REFERENCE_TIME*)
    TLX_NOT_BUILT(FixMediaTimes2, REFTIME*, REFTIME*)
    HRESULT SetMediaTimes(REFERENCE_TIME start, REFERENCE_TIME stop) override {
        if (stop < start)
            return E_INVALIDARG;
        m_mediaStart = start;
        m_mediaStop = stop;
        return S_OK;
    }
    TLX_NOT_BUILT(SetMediaTimes2, REFTIME, REFTIME)
    TLX_NOT_BUILT(SetMediaLength, REFERENCE_TIME)
    TLX_NOT_BUILT(SetMediaLength2, REFTIME)
    TLX_NOT_BUILT(GetMediaLength, REFERENCE_TIME*)
    TLX_NOT_BUILT(GetMediaLength2, REFTIME*)
    HRESULT GetMediaName(BSTR* pVal) override {
        // The caller owns the returned string and frees it with SysFreeString. A name that was
        // never set comes back as an empty string, not as null.
        if (!pVal)
            return E_POINTER;
        *pVal = SysAllocString(m_mediaName.c_str());
        return *pVal ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT SetMediaName(BSTR newVal) override {
        // The text is copied, so the caller keeps its own BSTR; null clears the name.
        m_mediaName = newVal ? std::u16string(newVal) : std::u16string();
        return S_OK;
    }
    TLX_NOT_BUILT(SpliceWithNext, IAMTimelineObj*)
    HRESULT GetStreamNumber(long* pVal) override { return Answer(pVal, m_streamNumber); }
    HRESULT SetStreamNumber(long val) override {
        if (val < 0)
            return E_INVALIDARG;
        m_streamNumber = val;
        return S_OK;
    }
    // The rate is normal when both lengths match: timeline [0, 100) with media [50, 150) gives
    // true, with media [0, 200) false. A new source, with all times at 0, counts as normal.
    HRESULT IsNormalRate(BOOL* pVal) override {
        return Answer(pVal, (m_stop - m_start) == (m_mediaStop - m_mediaStart));
    }
    TLX_NOT_BUILT(GetDefaultFPS, double*)
    TLX_NOT_BUILT(SetDefaultFPS, double)
    HRESULT GetStretchMode(int* p) override { return Answer(p, m_stretch); }
    HRESULT SetStretchMode(int mode) override {
        m_stretch = mode;
        return S_OK;
    }

    // The end of the last source under this node.
    REFERENCE_TIME End() const {
        // Recurses until it meets sources, so start and stop times set on a track, composite or
        // group have no effect. A branch without sources contributes 0.
        REFERENCE_TIME end = 0;
        for (const Node* c : m_children)
            end = std::max(end, c->m_kind == TIMELINE_MAJOR_TYPE_SOURCE ? c->m_stop : c->End());
        return end;
    }
    // Holds no reference, because a counted link would form a cycle with the parent's child list
    // and neither node would ever be freed. It is null for a loose node and for a group.
    Node* m_parent = nullptr;

private:
    // The sort is stable, so sources with equal starts keep their relative order. Call it after
    // each change to a start time or to the source list.
    void SortSources() {
        std::stable_sort(m_children.begin(), m_children.end(),
                         [](const Node* a, const Node* b) { return a->m_start < b->m_start; });
    }
    // Release comes last because it may destroy the child. The list entry and the parent pointer
    // are gone by then, so a child that a client still holds is loose and can be added elsewhere.
    void Detach(Node* child) {
        auto it = std::find(m_children.begin(), m_children.end(), child);
        if (it == m_children.end())
            return;
        m_children.erase(it);
        child->m_parent = nullptr;
        child->Release();
    }
    // Appends matches in child order, parents before their contents, and descends only into
    // composites. The pointers are borrowed from the tree and carry no reference.
    void Collect(TIMELINE_MAJOR_TYPE type, std::vector<Node*>& out) {
        for (Node* c : m_children) {
            if (c->m_kind == type)
                out.push_back(c);
            if (c->m_kind == TIMELINE_MAJOR_TYPE_COMPOSITE)
                c->Collect(type, out);
        }
    }
    // Adds to `n` instead of setting it, so the recursion can share one counter; the first caller
    // starts it at 0. Nested composites are counted too.
    void CountComposites(long& n) {
        for (Node* c : m_children)
            if (c->m_kind == TIMELINE_MAJOR_TYPE_COMPOSITE) {
                ++n;
                c->CountComposites(n);
            }
    }
    // The media time at a timeline time inside this source.
    REFERENCE_TIME MediaAt(REFERENCE_TIME t) const {
        // An empty source has no rate, and the division below would be by zero.
        if (m_stop == m_start)
            return m_mediaStart;
        double rate = static_cast<double>(m_mediaStop - m_mediaStart) / static_cast<double>(m_stop - m_start);
        // Scales the offset by media length over timeline length; adding 0.5 before the cast
        // rounds it to the nearest unit. For a source at [0, 100) with media [0, 200), the rate is
        // 2 and time 60 maps to 120. ZeroBetween passes times inside the source, so the offset is
        // not negative there.
        return m_mediaStart + static_cast<REFERENCE_TIME>(static_cast<double>(t - m_start) * rate + 0.5);
    }

    RefCount m_refs;
    TIMELINE_MAJOR_TYPE m_kind;
    // A shared cell that holds the timeline's address. Each node keeps the cell alive but not the
    // timeline, so there is no reference cycle, and a node can find out that the timeline has
    // gone.
    std::shared_ptr<Timeline*> m_owner;
    std::vector<Node*> m_children; // tracks of a composition, sources of a track (by start)
    // The first pair places the node on the timeline and the second selects the stretch of media
    // that a source plays. Their lengths may differ, and the ratio is the source's rate.
    REFERENCE_TIME m_start = 0, m_stop = 0, m_mediaStart = 0, m_mediaStop = 0;
    std::u16string m_mediaName;
    int m_stretch = 0;
    long m_streamNumber = 0;
    BOOL m_muted = FALSE;
    // Zeroed at the start, so that freeing it is valid before any type has been set.
    AM_MEDIA_TYPE m_type{};
    double m_fps = 0;
};

// Treats each source by how it meets the range: outside it is kept, inside it is detached, across
// both edges it is split, across one edge it is trimmed. Media times are cut in proportion, so the
// remaining parts play the same media at the same rate as before. An empty range removes nothing
// but still splits a source that spans that point.
HRESULT Node::ZeroBetween(REFERENCE_TIME start, REFERENCE_TIME stop) {
    if (stop < start)
        return E_INVALIDARG;
    // Works on a copy of the list, because Detach and push_back change m_children and would
    // invalidate the iteration. New tails are not in the copy and need no visit.
    std::vector<Node*> sources = m_children;
    for (Node* s : sources) {
        // Sources that merely touch an edge are left alone, since stops are exclusive.
        if (s->m_stop <= start || s->m_start >= stop)
            continue;
        if (s->m_start >= start && s->m_stop <= stop) {
            Detach(s);
        } else if (s->m_start < start && s->m_stop > stop) {
            // Split: the part after the range becomes a source of its own.
            Node* tail = new Node(TIMELINE_MAJOR_TYPE_SOURCE, m_owner);
            // The tail is filled while `s` still has its old times, which MediaAt needs. Clearing
            // [40, 60) from [0, 100) with media [0, 200) gives a tail [60, 100) with media [120,
            // 200) and leaves `s` at [0, 40) with media [0, 80).
            tail->m_start = stop;
            tail->m_stop = s->m_stop;
            tail->m_mediaStart = s->MediaAt(stop);
            tail->m_mediaStop = s->m_mediaStop;
            tail->m_mediaName = s->m_mediaName;
            tail->m_stretch = s->m_stretch;
            tail->m_streamNumber = s->m_streamNumber;
            tail->m_muted = s->m_muted;
            s->m_mediaStop = s->MediaAt(start);
            s->m_stop = start;
            tail->m_parent = this;
            m_children.push_back(tail); // the list holds the creation reference
        } else if (s->m_start < start) {
            // The media stop is worked out before m_stop changes; with the new stop in place,
            // MediaAt would see a different rate.
            s->m_mediaStop = s->MediaAt(start);
            s->m_stop = start;
        } else {
            // Here the front is cut, so the media start moves forward by the matching amount,
            // again before the timeline time changes. Clearing [40, 60) from [50, 100) with media
            // [10, 60) leaves [60, 100) with media [20, 60).
            s->m_mediaStart = s->MediaAt(stop);
            s->m_start = stop;
        }
    }
    // Tails were added at the end and trimmed sources may have a later start, so the order is
    // restored once for all of them.
    SortSources();
    return S_OK;
}

// The root object: it creates nodes and keeps the list of groups. It does not track loose nodes,
// which belong to whoever holds their reference.
class Timeline final : public IAMTimeline {
public:
    // Clears the shared cell, which lives on for as long as a node holds it, and then gives up one
    // reference per group.
    ~Timeline() {
        *m_self = nullptr; // nodes that outlive the timeline no longer name it
        for (Node* g : m_groups)
            g->Release();
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IAMTimeline)
            return GiveInterface(static_cast<IAMTimeline*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TLX_COM_REFCOUNTED

    HRESULT CreateEmptyNode(IAMTimelineObj** pp, TIMELINE_MAJOR_TYPE type) override {
        // The new node is attached to nothing and its creation reference passes to the caller, who
        // releases it once the node has been joined to the tree or is no longer wanted.
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        if (type != TIMELINE_MAJOR_TYPE_GROUP && type != TIMELINE_MAJOR_TYPE_TRACK &&
            type != TIMELINE_MAJOR_TYPE_SOURCE && type != TIMELINE_MAJOR_TYPE_COMPOSITE)
            return E_NOTIMPL; // transitions and effects are not part of this timeline
        *pp = new Node(type, m_self);
        return S_OK;
    }
    HRESULT AddGroup(IAMTimelineObj* group) override {
        Node* n = Node::Of(group);
        TIMELINE_MAJOR_TYPE kind{};
        // The kind is read through the public getter because m_kind is private to Node. A group
        // already in the list is refused, so the list holds one reference per group.
        if (!n || n->GetTimelineType(&kind) < 0 || kind != TIMELINE_MAJOR_TYPE_GROUP ||
            std::find(m_groups.begin(), m_groups.end(), n) != m_groups.end())
            return E_INVALIDARG;
        n->AddRef();
        m_groups.push_back(n);
        return S_OK;
    }
    HRESULT RemGroupFromList(IAMTimelineObj* group) override {
        // An object that is not a node turns into null here; the list holds no null entry, so the
        // search fails and gives E_INVALIDARG.
        auto it = std::find(m_groups.begin(), m_groups.end(), Node::Of(group));
        if (it == m_groups.end())
            return E_INVALIDARG;
        Node* n = *it;
        m_groups.erase(it);
        n->Release();
        return S_OK;
    }
    HRESULT GetGroup(IAMTimelineObj** pp, long which) override {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        if (which < 0 || static_cast<size_t>(which) >= m_groups.size())
            return E_INVALIDARG;
        return GiveInterface(static_cast<IAMTimelineObj*>(m_groups[static_cast<size_t>(which)]),
                             reinterpret_cast<void**>(pp));
    }
    HRESULT GetGroupCount(long* pCount) override { return Answer(pCount, static_cast<long>(m_groups.size())); }
    HRESULT ClearAllGroups() override {
        for (Node* g : m_groups)
            g->Release();
        m_groups.clear();
        return S_OK;
    }
    TLX_NOT_BUILT(GetInsertMode, long*)
    TLX_NOT_BUILT(SetInsertMode, long)
    TLX_NOT_BUILT(EnableTransitions, BOOL)
    TLX_NOT_BUILT(TransitionsEnabled, BOOL*)
    TLX_NOT_BUILT(EnableEffects, BOOL)
    TLX_NOT_BUILT(EffectsEnabled, BOOL*)
    TLX_NOT_BUILT(SetInterestRange, REFERENCE_TIME, REFERENCE_TIME)
    HRESULT GetDuration(REFERENCE_TIME* pDuration) override {
        if (!pDuration)
            return E_POINTER;
        REFERENCE_TIME end = 0;
        for (const Node* g : m_groups)
            end = std::max(end, g->End());
        *pDuration = end;
        return S_OK;
    }
    // Converts 100-ns units to seconds: 25000000 becomes 2.5.
    HRESULT GetDuration2(double* pDuration) override {
        REFERENCE_TIME d = 0;
        if (!pDuration)
            return E_POINTER;
        GetDuration(&d);
        *pDuration = static_cast<double>(d) / 10000000.0;
        return S_OK;
    }
    HRESULT SetDefaultFPS(double fps) override {
        // Zero is refused here, so the default rate stays positive.
        if (fps <= 0)
            return E_INVALIDARG;
        m_fps = fps;
        return S_OK;
    }
    HRESULT GetDefaultFPS(double* pFPS) override { return Answer(pFPS, m_fps); }
    TLX_NOT_BUILT(IsDirty, BOOL*)
    TLX_NOT_BUILT(GetDirtyRange, REFERENCE_TIME*, REFERENCE_TIME*)
    HRESULT GetCountOfType(long group, long* pVal, long* pValWithComps, TIMELINE_MAJOR_TYPE type) override {
        if (group < 0 || static_cast<size_t>(group) >= m_groups.size())
            return E_INVALIDARG;
        return m_groups[static_cast<size_t>(group)]->GetCountOfType(pVal, pValWithComps, type);
    }
    TLX_NOT_BUILT(ValidateSourceNames, long, IMediaLocator*, LONG_PTR)
    TLX_NOT_BUILT(SetDefaultTransition, GUID*)
    TLX_NOT_BUILT(GetDefaultTransition, GUID*)
    TLX_NOT_BUILT(SetDefaultEffect, GUID*)
    TLX_NOT_BUILT(GetDefaultEffect, GUID*)
    TLX_NOT_BUILT(SetDefaultTransitionB, BSTR)
    TLX_NOT_BUILT(GetDefaultTransitionB, BSTR*)
    TLX_NOT_BUILT(SetDefaultEffectB, BSTR)
    TLX_NOT_BUILT(GetDefaultEffectB, BSTR*)

private:
    RefCount m_refs;
    // Every node made by this timeline shares this cell. The destructor writes null into it, which
    // all of them then see.
    std::shared_ptr<Timeline*> m_self = std::make_shared<Timeline*>(this);
    // One counted reference per entry, in the order the groups were added; GetGroup and
    // GetCountOfType index into it.
    std::vector<Node*> m_groups;
    double m_fps = 15.0;
};

// Hands out the pointer without adding a reference, so the caller must not release it and may use
// it only while the timeline lives. Once the timeline has gone, the result is null with
// E_NOINTERFACE.
HRESULT Node::GetTimelineNoRef(IAMTimeline** pp) {
    if (!pp)
        return E_POINTER;
    *pp = *m_owner;
    return *m_owner ? S_OK : E_NOINTERFACE;
}

// The counted form of GetTimelineNoRef: the caller releases the result.
HRESULT Node::GetTimeline(IAMTimeline** pp) {
    if (!pp)
        return E_POINTER;
    *pp = nullptr;
    if (!*m_owner)
        return E_NOINTERFACE;
    return GiveInterface(static_cast<IAMTimeline*>(*m_owner), reinterpret_cast<void**>(pp));
}

#undef TLX_NOT_BUILT

} // namespace

// The creation reference passes to the caller; releasing it without having taken another destroys
// the timeline.
IUnknown* CreateTimeline() {
    return static_cast<IAMTimeline*>(new Timeline);
}

} // namespace tlx::dshow
