-- Packs a game's data tree into one archive, as a release build does.
--
--   cd <data root>
--   tarvik <examples>/pack_data.lua "PackData('data.pak')"
--
-- Entries are named from the data root (ui/main.ui): the virtual file system
-- finds an entry by its last folder and file name, so the archive must carry
-- such names. Language folders get archives of their own (pack_languages.lua);
-- hidden files, logs, earlier archives and whatever is neither a file nor a
-- folder (a FIFO, device or socket: IsSystem) stay out.

local function IsDataFile(list, i)
   local name = string.match(list:GetFileName(i), "[^/\\]+$")
   if name == "." or name == ".." or list:IsHidden(i) or list:IsSystem(i) then
      return false
   end
   local ext = string.lower(list:GetExtension(i))
   return ext ~= "log" and ext ~= "pak" and ext ~= "tmp"
end

local function Collect(folder, files)
   local pattern = "*"
   if folder ~= "" then
      pattern = folder .. "/*"
   end
   local list = SearchDir(pattern)
   for i = 0, list:GetFileC() - 1 do
      local path = list:GetFileName(i)
      if IsDataFile(list, i) then
         if list:IsDirectory(i) then
            if string.lower(path) ~= "localization" then
               Collect(path, files)
            end
         else
            files[#files + 1] = path
         end
      end
   end
end

function PackData(archiveName)
   local files = {}
   Collect("", files)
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
