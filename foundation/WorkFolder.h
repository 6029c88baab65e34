// The folder of one run's work files inside the temporary folder (a disc image's multiplexed titles
// and menus, its demultiplexed streams and converted titles): ".tlx-<process id>-<n>.work", made new
// for the run, private to the user and marked with the run's process (kUnfinishedMark) while the
// run goes on. The run removes it with everything in it when it ends, however it ends; a start after
// a kill removes those of ended processes, and nothing else in the temporary folder, whatever the
// names of the user's files there. Paths in the system's form.
#pragma once

#include "platform/mfc/CString.h"

class WorkFolder {
public:
    WorkFolder() = default;
    ~WorkFolder() { Remove(); }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // Makes the folder inside `parent`, and `parent` when it is missing; false with the system error.
    bool Create(LPCSTR parent, DWORD& error);
    // The folder; empty before Create and after Remove.
    const CString& Path() const { return m_path; }
    // The path of the file `name` in the folder.
    CString File(LPCSTR name) const;
    // Removes the files in the folder and the folder.
    void Remove();

private:
    CString m_path;
};

// Removes from `parent` the work folders of runs whose process is gone, with the files in them; those
// of running processes stay, and so does everything that is not a work folder of ours (by its name,
// private mode, owner and mark). The number removed.
int SweepAbandonedWorkFolders(LPCSTR parent);
