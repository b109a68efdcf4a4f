/*
 * Builds the manager and passes the batched flag to its image table.
 */
#include "ImageManager.h"

ImageManager::ImageManager(HANDLE thread, bool batched) : m_thread(thread)
{
    m_imageDB.SetBatchedMode(batched);
}
