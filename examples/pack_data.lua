-- Packs a game's data tree into one archive, as a release build does.
--
--   cd <data root>
--   tarvik <examples>/pack_data.lua "PackData('data.pak')"
--
-- Entries are named from the data root (ui/main.ui): the virtual file system
-- finds an entry by its last folder and file name, so the archive must carry
-- such names. Language folders get archives of their own (pack_languages.lua);
-- hidden files, logs, earlier archives and whatever is neither a file nor a
-- folder (a FIFO, device or socket: IsSystem) stay out. Each folder is
-- packed once: a link to a folder inside the tree is passed over (its files
-- go in under the folder's own name), one to a folder outside it is packed
-- under the link's name the first time the walk meets that folder. A link to
-- a file is a file of its own name.

local function IsDataFile(list, i)
   local name = string.match(list:GetFileName(i), "[^/\\]+$")
   if name == "." or name == ".." or list:IsHidden(i) or list:IsSystem(i) then
      return false
   end
   local ext = string.lower(list:GetExtension(i))
   return ext ~= "log" and ext ~= "pak" and ext ~= "tmp"
end

-- The walk's rule for folders (FolderFilter), from the file beside this one.
dofile((string.match(debug.getinfo(1, "S").source, "^@(.*[/\\])") or "") .. "folder_filter.lua")
assert(FolderFilter, "folder_filter.lua was not found beside this script")

local function Collect(folder, files, enters)
   local pattern = "*"
   if folder ~= "" then
      pattern = folder .. "/*"
   end
   local list = SearchDir(pattern)
   for i = 0, list:GetFileC() - 1 do
      local path = list:GetFileName(i)
      if IsDataFile(list, i) then
         if list:IsDirectory(i) then
            if string.lower(path) ~= "localization" and enters(list, i) then
               Collect(path, files, enters)
            end
         else
            files[#files + 1] = path
         end
      end
   end
end

function PackData(archiveName)
   local files = {}
   Collect("", files, FolderFilter())
   table.sort(files)
   if #files == 0 then
      error("no data files below the current folder")
   end

   local archive = CreateArchive()
   for _, path in ipairs(files) do
      if not archive:AddFile(path) then
         error("unable to add " .. path .. " to " .. archiveName)
      end
   end
   if not archive:SaveArchive(archiveName) then
      error("unable to save " .. archiveName)
   end
   print("Packed ", #files, " files into ", archiveName)
end
