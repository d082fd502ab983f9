-- The small EPSG dataset of the exclusion-list diagnostic, made from a copy
-- of data/epsg/EPSGGeodeticDataset.db (v9.6) by the test, or by hand with
--   cp data/epsg/EPSGGeodeticDataset.db small.db && sqlite3 small.db < exclusion_dataset.sql
-- Five transformations stay:
--   1133 ED50 to WGS 84 (1), geocentric translations: builds, no entry;
--   1295 RGNC91-93 to NEA74 Noumea (4), NTv2: its grid file is not installed;
--   10084 WGS 84 to EGM96 height (1): its geoid file is not installed;
--   4441 NZVD2009 height to One Tree Point 1964 height (1), an offset;
--   4459 NZVD2009 to NZGD2000 (1) with a method no writer knows, so that no
--        text and no VERT_CS comes of it.
DELETE FROM epsg_coordoperation
 WHERE coord_op_type = 'transformation' AND coord_op_code NOT IN (1133, 1295, 10084, 4441, 4459);
UPDATE epsg_coordoperation SET coord_op_method_code = 99999 WHERE coord_op_code = 4459;
