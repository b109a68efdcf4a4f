// The page's named sounds, kept beside the page: a map of name to sound record, and the records
// whose map entry a newer sound of the same name took, until they end. The mixer's watcher thread
// removes records of ended sounds, so the map has a lock of its own, never held while calling the
// mixer.
#pragma once

class Page;

// At the page's destruction: its looping sounds stop, every end notification goes and every
// record is freed.
void DestroyPageSounds(Page* page);
