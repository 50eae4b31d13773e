-- Packs each language of localization/ into its own archive, so a release
-- ships only the languages it needs.
--
--   cd <data root>
--   tarvik <examples>/pack_languages.lua "PackLanguages('out')"
--
-- writes out/english.pak, out/german.pak, ... with the entries named from
-- the data root (localization/german/strings.lua). The folder out must
-- exist: scripts cannot make folders. Each language folder is packed once:
-- a link to another folder of the tree (en -> english) is passed over, and
-- one that leads out of the tree is packed under the link's name the first
-- time a link leads to that folder. A link to a file is a file of its own
-- name; the language folders' own subfolders are not packed.

local function FileSize(path)
   local file = io.open(path, "rb")
   if not file then
      return 0
   end
   local size = file:seek("end")
   file:close()
   return size
end

-- The walk's rule for folders (FolderFilter), from the file beside this one.
dofile((string.match(debug.getinfo(1, "S").source, "^@(.*[/\\])") or "") .. "folder_filter.lua")
assert(FolderFilter, "folder_filter.lua was not found beside this script")

local function PackLanguage(language, outFolder)
   local list = SearchDir("localization/" .. language .. "/*")
   local archive = CreateArchive()
   local count, bytes = 0, 0
   for i = 0, list:GetFileC() - 1 do
      -- Files only: not a folder, nor a FIFO, device or socket (IsSystem),
      -- which no archive holds and whose size could not be read.
      if not list:IsDirectory(i) and not list:IsHidden(i) and not list:IsSystem(i) then
         local path = list:GetFileName(i)
         if not archive:AddFile(path) then
            error("unable to add " .. path)
         end
         count = count + 1
         bytes = bytes + FileSize(path)
      end
   end
   if count == 0 then
      print("Skipped ", language, ": no files")
      return 0
   end
   local name = outFolder .. "/" .. language .. ".pak"
   if not archive:SaveArchive(name) then
      error("unable to save " .. name)
   end
   print("Packed ", language, ": ", count, " files, ", FormatCommaNumber(bytes), " bytes into ", name)
   return 1
end

function PackLanguages(outFolder)
   -- A missing folder would only show as a failed save of the first archive.
   local out = SearchDir(outFolder)
   if out:GetFileC() ~= 1 or not out:IsDirectory(0) then
      error("the output folder " .. outFolder .. " does not exist; make it first")
   end
   local enters = FolderFilter()
   local languages = SearchDir("localization/*")
   local packed = 0
   for i = 0, languages:GetFileC() - 1 do
      -- The folder's own name: GetBaseFileName would cut it at a dot.
      local language = string.match(languages:GetFileName(i), "[^/\\]+$")
      if languages:IsDirectory(i) and string.sub(language, 1, 1) ~= "." and enters(languages, i) then
         packed = packed + PackLanguage(language, outFolder)
      end
   end
   if packed == 0 then
      error("no language folders below localization/")
   end
end
