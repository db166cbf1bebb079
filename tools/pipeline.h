// A relation's chain as a PROJ pipeline: the same conversion written as the
// PROJ operations that compute it, for `vostrel relations --proj` (and
// --projjson), so that cs2cs, cct, QGIS and ogr2ogr -ct can run a chain of
// the configuration.
//
// The pipeline takes and gives the pair in the order, signs and units of the
// names it is asked for (tools/systems.h): a geographic name in degrees,
// latitude first; a grid name in metres in its axis rule, so that EPSG:5514
// is easting = -Y, northing = -X. The height (third value) passes through
// untransformed; each datum change takes the pipeline's input height where
// the library takes 0, so that two-dimensional data (height 0) converts as
// the library converts it.
//
// Each step maps to its PROJ counterpart, with the numbers of its model as
// the configuration writes them: Helmert as a position-vector helmert
// between cart and inverse cart on the model's two ellipsoids, Delta as a
// helmert of its three translations, the Grid family as hgridshift on the
// same NTv2 file, the Krovak family as krovak (PROJ fixes the cone axis and
// the pseudo standard parallel at the national values; a model with others
// has none), the built-in National Grid steps as tmerc on Airy 1830, the
// WGS84 steps as tmerc with their own π and e². The host grid, the
// historical Krovak series, the grid references and the families without a
// PROJ form here (Linear, Cone, ConeAlb) have none: the export names the
// first such step.
#ifndef VOSTREL_TOOLS_PIPELINE_H
#define VOSTREL_TOOLS_PIPELINE_H

#include <string>

#include "core/types.h"
#include "tools/systems.h"

struct PipelineExport {
    bool ok = false;
    std::string pipeline;  // "+proj=pipeline +step ...", when ok
    std::string missing;   // why not: the step that has no PROJ counterpart
};

// The pipeline of a relation from the name `from` to the name `to` (names
// whose relation systems are the relation's source and target).
PipelineExport ExportPipeline(const Relation& relation, const ToolSystem& from, const ToolSystem& to);

// The pipeline as PROJJSON, the form PROJ itself writes for a coordinate
// operation given as a pipeline string (PROJ reads it back).
std::string PipelineJson(const std::string& pipeline);

#endif  // VOSTREL_TOOLS_PIPELINE_H
