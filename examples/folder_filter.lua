-- Shared by the example build scripts, which load it with dofile from
-- beside themselves; it defines the global FolderFilter.
--
-- Which folders the walk enters: each one once, known by its real path
-- (GetRealPath: every link resolved). A folder inside the data tree is
-- entered only under its own name, so a link to it, or to the root or a
-- folder above (up -> ..), neither walks the tree again nor lists a file
-- twice. A folder outside the tree is entered the first time a link leads
-- there, under that link's name.
function FolderFilter()
   local root = SearchDir("."):GetRealPath(0)
   if root == "" then
      error("unable to find the real path of the current folder")
   end
   local inside = root
   if string.sub(root, -1) ~= "/" then
      inside = root .. "/"
   end
   local seen = { [root] = true }
   return function(list, i)
      local real = list:GetRealPath(i)
      if real == "" or seen[real] then
         return false
      end
      if string.sub(real, 1, #inside) == inside and real ~= inside .. list:GetFileName(i) then
         return false
      end
      seen[real] = true
      return true
   end
end
