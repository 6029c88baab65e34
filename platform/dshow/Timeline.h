// The editing services' timeline (CLSID_AMTimeline): groups holding tracks holding sources, each
// node with timeline times in 100-ns units; sources carry media times, a file name and a stretch
// mode. Ranges are half-open: a source covers [start, stop).
#pragma once

#include "platform/dshow/Interfaces.h"

// A time in seconds as a floating-point number. The methods whose names end in 2 mostly take it
// where their namesakes take a REFERENCE_TIME, which is a whole number of 100-ns units.
typedef double REFTIME;
// The values are part of the public interface and must keep their numbers. They are separate bits,
// but CreateEmptyNode and the counting methods compare for equality, so a combination of kinds
// matches nothing.
enum TIMELINE_MAJOR_TYPE {
    TIMELINE_MAJOR_TYPE_COMPOSITE = 1,
    TIMELINE_MAJOR_TYPE_TRACK = 2,
    TIMELINE_MAJOR_TYPE_SOURCE = 4,
    // CreateEmptyNode answers E_NOTIMPL for this kind and for effects, so no node of either exists
    // in the tree.
    TIMELINE_MAJOR_TYPE_TRANSITION = 8,
    TIMELINE_MAJOR_TYPE_EFFECT = 16,
    // The top of a tree: a group goes into the timeline's own list through AddGroup and is refused
    // as a child of another node.
    TIMELINE_MAJOR_TYPE_GROUP = 128
};

struct IAMTimeline;
struct IAMTimelineGroup;
struct IAMTimelineSrc;
// This type and IMediaLocator appear only as pointer parameters, so the bare declaration is
// enough.
struct IPropertySetter;
struct IMediaLocator;

// What every node offers, whatever its kind. Clients call through the vtable, so the order and
// signatures of the methods are a binary contract: a slot that only returns E_NOTIMPL must still
// stay in its place, here and in the interfaces below.
struct IAMTimelineObj : IUnknown {
    STDMETHOD(GetStartStop)(REFERENCE_TIME* pStart, REFERENCE_TIME* pStop) = 0;
    STDMETHOD(GetStartStop2)(REFTIME* pStart, REFTIME* pStop) = 0;
    STDMETHOD(FixTimes)(REFERENCE_TIME* pStart, REFERENCE_TIME* pStop) = 0;
    STDMETHOD(FixTimes2)(REFTIME* pStart, REFTIME* pStop) = 0;
    // Fails with E_INVALIDARG when Stop is before Start, and then leaves the old times as they
    // were.
    STDMETHOD(SetStartStop)(REFERENCE_TIME Start, REFERENCE_TIME Stop) = 0;
    STDMETHOD(SetStartStop2)(REFTIME Start, REFTIME Stop) = 0;
    STDMETHOD(GetPropertySetter)(IPropertySetter** pVal) = 0;
    STDMETHOD(SetPropertySetter)(IPropertySetter* newVal) = 0;
    STDMETHOD(GetSubObject)(IUnknown** pVal) = 0;
    STDMETHOD(SetSubObject)(IUnknown* newVal) = 0;
    STDMETHOD(SetSubObjectGUID)(GUID newVal) = 0;
    STDMETHOD(SetSubObjectGUIDB)(BSTR newVal) = 0;
    STDMETHOD(GetSubObjectGUID)(GUID* pVal) = 0;
    STDMETHOD(GetSubObjectGUIDB)(BSTR* pVal) = 0;
    STDMETHOD(GetSubObjectLoaded)(BOOL* pVal) = 0;
    STDMETHOD(GetTimelineType)(TIMELINE_MAJOR_TYPE* pVal) = 0;
    STDMETHOD(SetTimelineType)(TIMELINE_MAJOR_TYPE newVal) = 0;
    STDMETHOD(GetUserID)(long* pVal) = 0;
    STDMETHOD(SetUserID)(long newVal) = 0;
    STDMETHOD(GetGenID)(long* pVal) = 0;
    STDMETHOD(GetUserName)(BSTR* pVal) = 0;
    STDMETHOD(SetUserName)(BSTR newVal) = 0;
    STDMETHOD(GetUserData)(BYTE* pData, long* pSize) = 0;
    STDMETHOD(SetUserData)(BYTE* pData, long Size) = 0;
    STDMETHOD(GetMuted)(BOOL* pVal) = 0;
    STDMETHOD(SetMuted)(BOOL newVal) = 0;
    STDMETHOD(GetLocked)(BOOL* pVal) = 0;
    STDMETHOD(SetLocked)(BOOL newVal) = 0;
    STDMETHOD(GetDirtyRange)(REFERENCE_TIME* pStart, REFERENCE_TIME* pStop) = 0;
    STDMETHOD(GetDirtyRange2)(REFTIME* pStart, REFTIME* pStop) = 0;
    STDMETHOD(SetDirtyRange)(REFERENCE_TIME Start, REFERENCE_TIME Stop) = 0;
    STDMETHOD(SetDirtyRange2)(REFTIME Start, REFTIME Stop) = 0;
    STDMETHOD(ClearDirty)() = 0;
    // Takes the node and everything below it out of its parent. The subtree stays intact if the
    // caller still holds the node, and it can be inserted again.
    STDMETHOD(Remove)() = 0;
    STDMETHOD(RemoveAll)() = 0;
    // An exception to the usual COM rule: the returned pointer carries no reference.
    STDMETHOD(GetTimelineNoRef)(IAMTimeline** ppResult) = 0;
    STDMETHOD(GetGroupIBelongTo)(IAMTimelineGroup** ppGroup) = 0;
    STDMETHOD(GetEmbedDepth)(long* pVal) = 0;
};

// Offered by groups and composites, which hold an ordered list of tracks and composites. The
// position in that list is the priority, counted from 0.
struct IAMTimelineComp : IUnknown {
    // Fails with E_INVALIDARG if the node already has a parent.
    STDMETHOD(VTrackInsBefore)(IAMTimelineObj* pVirtualTrack, long Priority) = 0;
    STDMETHOD(VTrackSwapPriorities)(long VirtualTrackA, long VirtualTrackB) = 0;
    STDMETHOD(VTrackGetCount)(long* pVal) = 0;
    // Looks at direct children only; GetRecursiveLayerOfType also sees into nested composites.
    STDMETHOD(GetVTrack)(IAMTimelineObj** ppVirtualTrack, long Which) = 0;
    STDMETHOD(GetCountOfType)(long* pVal, long* pValWithComps, TIMELINE_MAJOR_TYPE MajorType) = 0;
    // WhichLayer runs from 0 to one less than the count that GetCountOfType puts in *pVal for the
    // same type.
    STDMETHOD(GetRecursiveLayerOfType)(IAMTimelineObj** ppVirtualTrack, long WhichLayer, TIMELINE_MAJOR_TYPE Type) = 0;
    STDMETHOD(GetRecursiveLayerOfTypeI)
    (IAMTimelineObj** ppVirtualTrack, long* pWhichLayer, TIMELINE_MAJOR_TYPE Type) = 0;
    STDMETHOD(GetNextVTrack)(IAMTimelineObj* pVirtualTrack, IAMTimelineObj** ppNextVirtualTrack) = 0;
};

// Offered by groups alone, in addition to IAMTimelineComp: the output format and frame rate, and
// the way back to the timeline.
struct IAMTimelineGroup : IUnknown {
    STDMETHOD(SetTimeline)(IAMTimeline* pTimeline) = 0;
    STDMETHOD(GetTimeline)(IAMTimeline** ppTimeline) = 0;
    STDMETHOD(GetPriority)(long* pPriority) = 0;
    // Copies the type out, so the caller must free the format block of its copy.
    STDMETHOD(GetMediaType)(AM_MEDIA_TYPE*) = 0;
    STDMETHOD(SetMediaType)(AM_MEDIA_TYPE*) = 0;
    STDMETHOD(SetOutputFPS)(double FPS) = 0;
    STDMETHOD(GetOutputFPS)(double* pFPS) = 0;
    STDMETHOD(SetGroupName)(BSTR pGroupName) = 0;
    STDMETHOD(GetGroupName)(BSTR* pGroupName) = 0;
    STDMETHOD(SetPreviewMode)(BOOL fPreview) = 0;
    STDMETHOD(GetPreviewMode)(BOOL* pfPreview) = 0;
    STDMETHOD(SetMediaTypeForVB)(long Val) = 0;
    STDMETHOD(GetOutputBuffering)(int* pnBuffer) = 0;
    STDMETHOD(SetOutputBuffering)(int nBuffer) = 0;
    STDMETHOD(SetSmartRecompressFormat)(long* pFormat) = 0;
    STDMETHOD(GetSmartRecompressFormat)(long** ppFormat) = 0;
    STDMETHOD(IsSmartRecompressFormatSet)(BOOL* pVal) = 0;
    STDMETHOD(IsRecompressFormatDirty)(BOOL* pVal) = 0;
    STDMETHOD(ClearRecompressFormatDirty)() = 0;
    STDMETHOD(SetRecompFormatFromSource)(IAMTimelineSrc* pSource) = 0;
};

// Offered by tracks, which hold sources in order of their start times.
struct IAMTimelineTrack : IUnknown {
    STDMETHOD(SrcAdd)(IAMTimelineObj* pSource) = 0;
    // The first source that ends after *pInOut; *pInOut becomes its stop. S_FALSE when none.
    STDMETHOD(GetNextSrc)(IAMTimelineObj** ppSrc, REFERENCE_TIME* pInOut) = 0;
    STDMETHOD(GetNextSrc2)(IAMTimelineObj** ppSrc, REFTIME* pInOut) = 0;
    // MoveBy is a distance, not a target time, and may be negative.
    STDMETHOD(MoveEverythingBy)(REFERENCE_TIME Start, REFERENCE_TIME MoveBy) = 0;
    STDMETHOD(MoveEverythingBy2)(REFTIME Start, REFTIME MoveBy) = 0;
    STDMETHOD(GetSourcesCount)(long* pVal) = 0;
    // Writes 1 when the track has no sources and 0 otherwise.
    STDMETHOD(AreYouBlank)(long* pVal) = 0;
    // SearchDirection has to be 0. S_FALSE with a null pointer means that no source covers Time.
    STDMETHOD(GetSrcAtTime)(IAMTimelineObj** ppSrc, REFERENCE_TIME Time, long SearchDirection) = 0;
    STDMETHOD(GetSrcAtTime2)(IAMTimelineObj** ppSrc, REFTIME Time, long SearchDirection) = 0;
    STDMETHOD(InsertSpace)(REFERENCE_TIME rtStart, REFERENCE_TIME rtEnd) = 0;
    STDMETHOD(InsertSpace2)(REFTIME rtStart, REFTIME rtEnd) = 0;
    // Leaves [Start, Stop) empty: sources inside go, sources across its edges are cut (a source
    // across the whole range is split in two).
    STDMETHOD(ZeroBetween)(REFERENCE_TIME rtStart, REFERENCE_TIME rtEnd) = 0;
    STDMETHOD(ZeroBetween2)(REFTIME rtStart, REFTIME rtEnd) = 0;
    // Walks the sources by position, not by time: pass null first, then the source returned last,
    // until S_FALSE.
    STDMETHOD(GetNextSrcEx)(IAMTimelineObj* pLast, IAMTimelineObj** ppNext) = 0;
};

// Offered by sources: which file and stream to play, and which stretch of it. The place on the
// timeline is set separately through IAMTimelineObj.
struct IAMTimelineSrc : IUnknown {
    STDMETHOD(GetMediaTimes)(REFERENCE_TIME* pStart, REFERENCE_TIME* pStop) = 0;
    STDMETHOD(GetMediaTimes2)(REFTIME* pStart, REFTIME* pStop) = 0;
    STDMETHOD(ModifyStopTime)(REFERENCE_TIME Stop) = 0;
    STDMETHOD(ModifyStopTime2)(REFTIME Stop) = 0;
    STDMETHOD(FixMediaTimes)(REFERENCE_TIME* pStart, REFERENCE_TIME* pStop) = 0;
    STDMETHOD(FixMediaTimes2)(REFTIME* pStart, REFTIME* pStop) = 0;
    // Changes only the media side. If the length then differs from the timeline length, the source
    // plays at another rate, and IsNormalRate reports that.
    STDMETHOD(SetMediaTimes)(REFERENCE_TIME Start, REFERENCE_TIME Stop) = 0;
    STDMETHOD(SetMediaTimes2)(REFTIME Start, REFTIME Stop) = 0;
    STDMETHOD(SetMediaLength)(REFERENCE_TIME Length) = 0;
    STDMETHOD(SetMediaLength2)(REFTIME Length) = 0;
    STDMETHOD(GetMediaLength)(REFERENCE_TIME* pLength) = 0;
    STDMETHOD(GetMediaLength2)(REFTIME* pLength) = 0;
    STDMETHOD(GetMediaName)(BSTR* pVal) = 0;
    STDMETHOD(SetMediaName)(BSTR newVal) = 0;
    STDMETHOD(SpliceWithNext)(IAMTimelineObj* pNext) = 0;
    STDMETHOD(GetStreamNumber)(long* pVal) = 0;
    // Negative numbers give E_INVALIDARG; a new source has stream 0.
    STDMETHOD(SetStreamNumber)(long Val) = 0;
    STDMETHOD(IsNormalRate)(BOOL* pVal) = 0;
    STDMETHOD(GetDefaultFPS)(double* pFPS) = 0;
    STDMETHOD(SetDefaultFPS)(double FPS) = 0;
    STDMETHOD(GetStretchMode)(int* pnStretchMode) = 0;
    STDMETHOD(SetStretchMode)(int nStretchMode) = 0;
};

// The entry point for clients. Build a tree by creating nodes here, adding sources to tracks,
// tracks to groups and groups to the timeline; these steps can come in any order.
struct IAMTimeline : IUnknown {
    STDMETHOD(CreateEmptyNode)(IAMTimelineObj** ppObj, TIMELINE_MAJOR_TYPE Type) = 0;
    STDMETHOD(AddGroup)(IAMTimelineObj* pGroup) = 0;
    // Gives up the timeline's reference only; a caller that holds the group keeps it with its
    // tracks and can add it again.
    STDMETHOD(RemGroupFromList)(IAMTimelineObj* pGroup) = 0;
    STDMETHOD(GetGroup)(IAMTimelineObj** ppGroup, long WhichGroup) = 0;
    STDMETHOD(GetGroupCount)(long* pCount) = 0;
    STDMETHOD(ClearAllGroups)() = 0;
    STDMETHOD(GetInsertMode)(long* pMode) = 0;
    STDMETHOD(SetInsertMode)(long Mode) = 0;
    STDMETHOD(EnableTransitions)(BOOL fEnabled) = 0;
    STDMETHOD(TransitionsEnabled)(BOOL* pfEnabled) = 0;
    STDMETHOD(EnableEffects)(BOOL fEnabled) = 0;
    STDMETHOD(EffectsEnabled)(BOOL* pfEnabled) = 0;
    STDMETHOD(SetInterestRange)(REFERENCE_TIME Start, REFERENCE_TIME Stop) = 0;
    // The end of the last source of any group.
    STDMETHOD(GetDuration)(REFERENCE_TIME* pDuration) = 0;
    // The same end time as GetDuration, in seconds.
    STDMETHOD(GetDuration2)(double* pDuration) = 0;
    STDMETHOD(SetDefaultFPS)(double FPS) = 0;
    STDMETHOD(GetDefaultFPS)(double* pFPS) = 0;
    STDMETHOD(IsDirty)(BOOL* pDirty) = 0;
    STDMETHOD(GetDirtyRange)(REFERENCE_TIME* pStart, REFERENCE_TIME* pStop) = 0;
    // Group is an index as in GetGroup, and the counting is left to that group's own
    // GetCountOfType.
    STDMETHOD(GetCountOfType)(long Group, long* pVal, long* pValWithComps, TIMELINE_MAJOR_TYPE MajorType) = 0;
    STDMETHOD(ValidateSourceNames)(long ValidateFlags, IMediaLocator* pOverride, LONG_PTR NotifyEventHandle) = 0;
    STDMETHOD(SetDefaultTransition)(GUID* pGuid) = 0;
    STDMETHOD(GetDefaultTransition)(GUID* pGuid) = 0;
    STDMETHOD(SetDefaultEffect)(GUID* pGuid) = 0;
    STDMETHOD(GetDefaultEffect)(GUID* pGuid) = 0;
    STDMETHOD(SetDefaultTransitionB)(BSTR pGuid) = 0;
    STDMETHOD(GetDefaultTransitionB)(BSTR* pGuid) = 0;
    STDMETHOD(SetDefaultEffectB)(BSTR pGuid) = 0;
    STDMETHOD(GetDefaultEffectB)(BSTR* pGuid) = 0;
};

// QueryInterface compares the interface identifiers below with what a client asks for, so one
// changed digit would make that interface unreachable with E_NOINTERFACE.
DEFINE_GUID(CLSID_AMTimeline, 0x78530B75, 0x61F9, 0x11D2, 0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02);
DEFINE_GUID(IID_IAMTimeline, 0x78530B74, 0x61F9, 0x11D2, 0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02);
DEFINE_GUID(IID_IAMTimelineObj, 0x78530B77, 0x61F9, 0x11D2, 0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02);
DEFINE_GUID(IID_IAMTimelineSrc, 0x78530B79, 0x61F9, 0x11D2, 0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02);
DEFINE_GUID(IID_IAMTimelineTrack, 0xEAE58538, 0x622E, 0x11D2, 0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02);
DEFINE_GUID(IID_IAMTimelineComp, 0xEAE58536, 0x622E, 0x11D2, 0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02);
DEFINE_GUID(IID_IAMTimelineGroup, 0x9EED4F00, 0xB8A6, 0x11D2, 0x80, 0x23, 0x00, 0xC0, 0xDF, 0x10, 0xD4, 0x34);

namespace tlx::dshow {
// Returns a new, empty timeline with one reference that the caller owns. Ask it for
// IID_IAMTimeline to work with it.
IUnknown* CreateTimeline();
} // namespace tlx::dshow
